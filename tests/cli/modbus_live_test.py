#!/usr/bin/python3
"""The virtual gateway (serve), the live view (monitor) and write, against Modbus programs
no one here wrote: mbpoll and pymodbus. Servers listen only on free ports of 127.0.0.1 and
are stopped by each test; nothing is sent anywhere else.

Usage: modbus_live_test.py CLI DIST_DIR IODD_DIR"""
import json
import os
import queue
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

CLI, DIST, IODD = sys.argv[1:4]
del sys.argv[1:4]
LOCAL = "127.0.0.1"

WIKA = "WIKA-PSD4-1048595-20170720-IODD1.1.xml"
COMPLEX = "IO-Link-17-ComplexProcessDataDevice-20240824-IODD1.1.xml"


def free_port():
    with socket.socket() as s:
        s.bind((LOCAL, 0))
        return s.getsockname()[1]


def listening(port):
    with socket.socket() as s:
        s.settimeout(1)
        return s.connect_ex((LOCAL, port)) == 0


class Program:
    """A program folder of its own, with the descriptions the tests bind."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="cf52816-live-")
        shutil.rmtree(self.dir)
        shutil.copytree(DIST, self.dir, symlinks=True)

    def run(self, *args, check=True, timeout=60):
        r = subprocess.run([CLI, "--program-dir", self.dir, *args], capture_output=True, text=True,
                           timeout=timeout)
        if check and r.returncode != 0:
            raise AssertionError("cf52816-cli %s: %d\n%s%s" % (" ".join(args), r.returncode, r.stdout, r.stderr))
        return r

    def configure(self, name, ports, read_mode_on=True):
        """A configuration with `ports` (port -> description file), saved and built."""
        self.run("new", name)
        self.run("set", name, "IOLink_SelectDevice=GW52816-A1-8A",
                 "Modbus_TCP_Slave_Read_Input_Register=%d" % (1 if read_mode_on else 0))
        for port, file in ports.items():
            self.run("catalog", "add", os.path.join(IODD, file), check=False)
            self.run("mode", name, str(port), "IO-Link", check=False)
            self.run("bind", name, str(port), file)
        self.run("build", name)

    def register_map(self, name, order="high-first"):
        return json.loads(self.run("export", name, "--format", "json", "--byte-order", order).stdout)


class Serve:
    """`serve NAME --port 0 --json`, its lines read as they come, ended by SIGINT."""

    def __init__(self, program, name, *extra):
        self.proc = subprocess.Popen([CLI, "--program-dir", program.dir, "serve", name, "--port", "0", "--json",
                                      *extra], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        first = self.next_line(20)
        if first is None:
            self.proc.kill()
            raise AssertionError("serve did not start: %s" % self.proc.stderr.read())
        self.start = json.loads(first)
        self.port = self.start["port"]

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)

    def next_line(self, timeout=5):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def written(self, count, timeout=5):
        items = []
        while len(items) < count:
            line = self.next_line(timeout)
            if line is None:
                break
            items.append(json.loads(line))
        return items

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
        try:
            code = self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise
        self.proc.stdout.close()
        self.proc.stderr.close()
        return code

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        code = self.stop()
        if exc[0] is None:
            assert code == 0, "serve ended with %d" % code
            assert not listening(self.port), "port %d still listening" % self.port


def decode(row, registers):
    """An item's raw bits from its registers, by the map's own description of them."""
    raw = 0
    for run in row["registers"]:
        width = run["last_bit"] - run["first_bit"] + 1
        raw |= ((registers[run["register"]] >> run["first_bit"]) & ((1 << width) - 1)) << run["first_value_bit"]
    return raw


def encode(row, raw, registers):
    for run in row["registers"]:
        width = run["last_bit"] - run["first_bit"] + 1
        field = ((1 << width) - 1) << run["first_bit"]
        part = ((raw >> run["first_value_bit"]) & ((1 << width) - 1)) << run["first_bit"]
        registers[run["register"]] = (registers.get(run["register"], 0) & ~field) | part


def mbpoll(port, table, first, count):
    """Registers (table 3: input, 4: holding) read once by mbpoll, numbered from 0."""
    r = subprocess.run(["mbpoll", "-0", "-1", "-m", "tcp", "-p", str(port), "-t", table, "-r", str(first),
                        "-c", str(count), "-o", "2", LOCAL], capture_output=True, text=True, timeout=20)
    values = {}
    for line in r.stdout.splitlines():
        if line.startswith("[") and "]:" in line:
            address, value = line.split("]:")
            values[int(address[1:])] = int(value.split()[0]) & 0xFFFF
    return r.returncode, values, r.stdout + r.stderr


def row_of(rows, port, item):
    found = [r for r in rows if r["channel"] == port and "%s:%s" % (r["id"], r["subindex"]) == item]
    assert len(found) == 1, item
    return found[0]


class LiveTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = Program()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.program.dir, ignore_errors=True)

    def test_mbpoll_reads_the_values_set_where_the_register_map_says(self):
        # Port 1: a 14-bit signed pressure; port 2: a signed 16-bit value moved to an odd
        # byte, so that its bits cross a register boundary, and a signed 8-bit one.
        fixed = {(1, "PD1in:1"): ("2.5", 2500), (2, "PI_PDin:1"): ("-12.34", (-1234) & 0xFFFF),
                 (2, "PI_PDin:2"): ("-7", (-7) & 0xFF)}
        for read_mode_on in (True, False):
            name = "mbpoll-%d" % read_mode_on
            self.program.configure(name, {1: WIKA, 2: COMPLEX}, read_mode_on)
            self.program.run("pd", name, "2", "in", "PI_PDin:1", "position=11")
            self.program.run("build", name)
            for order in ("high-first", "low-first"):
                rows = self.program.register_map(name, order)["rows"]
                values = ["--value=%d:in:%s=%s" % (p, item, v[0]) for (p, item), v in fixed.items()]
                with Serve(self.program, name, "--byte-order", order, *values) as serve:
                    table = "3" if read_mode_on else "4"
                    for (port, item), (_, raw) in fixed.items():
                        row = row_of(rows, port, item)
                        numbers = [run["register"] for run in row["registers"]]
                        code, got, said = mbpoll(serve.port, table, min(numbers), max(numbers) - min(numbers) + 1)
                        self.assertEqual(code, 0, said)
                        self.assertEqual(decode(row, got), raw, "%s %s %s read mode %s" % (port, item, order,
                                                                                             read_mode_on))
                    spanning = row_of(rows, 2, "PI_PDin:1")
                    self.assertEqual(len({run["register"] for run in spanning["registers"]}), 2)
                    # Past the data areas: exception 02.
                    code, _, said = mbpoll(serve.port, table, 719, 2)
                    self.assertNotEqual(code, 0)
                    self.assertIn("Illegal data address", said)

    def test_pymodbus_writes_are_reported_per_output_item(self):
        from pymodbus.client import ModbusTcpClient
        name = "writes"
        self.program.configure(name, {2: COMPLEX})
        rows = self.program.register_map(name)["rows"]
        value = row_of(rows, 2, "PO_PDout:1")   # IntegerT 8, %
        signal_bit = row_of(rows, 2, "PO_PDout:3")  # BooleanT
        with Serve(self.program, name) as serve:
            client = ModbusTcpClient(LOCAL, port=serve.port, timeout=3)
            self.assertTrue(client.connect())
            try:
                registers = {}
                encode(value, (-42) & 0xFF, registers)
                r = client.write_registers(value["register"], [registers[value["register"]]], slave=1)
                self.assertFalse(r.isError(), r)
                written = serve.written(1)
                self.assertEqual([(w["item"], w["value"], w["unit"]) for w in written], [("PO_PDout:1", -42, "%")])
                r = client.write_coil(signal_bit["coil_or_discrete_input"], True, slave=1)
                self.assertFalse(r.isError(), r)
                written = serve.written(1)
                self.assertEqual([(w["item"], w["value"]) for w in written], [("PO_PDout:3", 1)])
            finally:
                client.close()

    def test_monitor_decodes_what_a_pymodbus_server_holds(self):
        from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
        from pymodbus.server import ServerStop, StartTcpServer
        name = "monitor"
        self.program.configure(name, {1: WIKA, 2: COMPLEX})
        self.program.run("pd", name, "2", "in", "PI_PDin:1", "position=11", "offset=-10")
        self.program.run("build", name)
        # Raw values and the engineering values they must give.
        cases = {(1, "PD1in:1"): ((-1500) & 0x3FFF, -1.5), (1, "PD1in:2"): (1, 1), (1, "PD1in:3"): (0, 0),
                 (2, "PI_PDin:1"): ((-1234) & 0xFFFF, -22.34), (2, "PI_PDin:2"): ((-6) & 0xFF, -6),
                 (2, "PI_PDin:3"): (1, 1)}
        for order in ("high-first", "low-first"):
            rows = self.program.register_map(name, order)["rows"]
            registers = {}
            for (port, item), (raw, _) in cases.items():
                encode(row_of(rows, port, item), raw, registers)
            block = [registers.get(i, 0) for i in range(720)]
            port = free_port()
            context = ModbusServerContext(slaves=ModbusSlaveContext(
                ir=ModbusSequentialDataBlock(0, block), hr=ModbusSequentialDataBlock(0, [0] * 720),
                di=ModbusSequentialDataBlock(0, [0] * 720 * 16), co=ModbusSequentialDataBlock(0, [0] * 720 * 16),
                zero_mode=True), single=True)
            server = threading.Thread(target=StartTcpServer, kwargs={"context": context, "address": (LOCAL, port)},
                                      daemon=True)
            server.start()
            try:
                for _ in range(100):
                    if listening(port):
                        break
                    time.sleep(0.05)
                r = self.program.run("monitor", name, "--ip", LOCAL, "--port", str(port), "--once", "--json",
                                     "--byte-order", order)
                shown = {(i["port"], i["item"]): i for i in json.loads(r.stdout)["items"]}
                for (port_number, item), (raw, value) in cases.items():
                    got = shown[(port_number, item)]
                    self.assertEqual(got["raw"], raw, (item, order))
                    self.assertAlmostEqual(got["value"], value, places=6, msg=(item, order))
            finally:
                ServerStop()
                server.join(10)

    def test_serve_and_monitor_agree_for_every_description(self):
        files = sorted(f for f in os.listdir(IODD) if f.endswith(".xml"))
        for start in range(0, len(files), 8):
            name = "corpus-%d" % (start // 8)
            ports = {k + 1: f for k, f in enumerate(files[start:start + 8])}
            self.program.configure(name, ports)
            rows = self.program.register_map(name)["rows"]
            with Serve(self.program, name) as serve:
                r = self.program.run("monitor", name, "--ip", LOCAL, "--port", str(serve.port), "--once", "--json")
                shown = json.loads(r.stdout)
                self.assertEqual([(i["port"], i["item"]) for i in shown["items"]],
                                 [(row["channel"], "%s:%s" % (row["id"], row["subindex"]) if row["subindex"]
                                   else row["id"]) for row in rows], name)
                for item, row in zip(shown["items"], rows):
                    if item["raw"] is not None:
                        self.assertLess(item["raw"], 1 << row["bit_length"], (name, item))
                numeric = [i for i in shown["items"] if i["type"] in ("IntegerT", "UIntegerT", "BooleanT")]
                self.assertTrue(all(i["value"] is not None for i in numeric), name)
                # The fewest reads of at most 125 registers over the registers the items take.
                reads = 0
                for side in ("input", "output"):
                    needed = sorted({run["register"] for row in rows if row["area"] == side
                                     for run in row["registers"]})
                    at = 0
                    while at < len(needed):
                        first = needed[at]
                        while at < len(needed) and needed[at] - first < 125:
                            at += 1
                        reads += 1
                self.assertEqual(shown["requests"], reads, name)
                self.assertGreater(len(rows), 8, name)

    def test_write_refuses_before_sending_and_writes_in_engineering_units(self):
        name = "write"
        self.program.configure(name, {2: COMPLEX})
        with Serve(self.program, name) as serve:
            common = ["--ip", LOCAL, "--port", str(serve.port)]
            r = self.program.run("write", name, "2", "PO_PDout:1", "500", *common, "--yes", check=False)
            self.assertEqual(r.returncode, 2)
            self.assertIn("-100 % to 100 %", r.stderr)
            r = self.program.run("write", name, "2", "PI_PDin:1", "5", *common, "--yes", check=False)
            self.assertIn("no output item", r.stderr)
            r = self.program.run("write", name, "2", "PO_PDout:1", "-5", *common, check=False)
            self.assertEqual(r.returncode, 1)
            self.assertIn("add --yes", r.stdout)
            self.assertIsNone(serve.next_line(0.5), "nothing is sent without --yes")
            self.program.run("write", name, "2", "PO_PDout:1", "-5", *common, "--yes")
            self.program.run("write", name, "2", "PO_PDout:3", "1", *common, "--yes")
            self.assertEqual([(w["item"], w["value"]) for w in serve.written(2)], [("PO_PDout:1", -5),
                                                                                   ("PO_PDout:3", 1)])
            # Each write kept the other's bits: both share register 0.
            r = self.program.run("monitor", name, *common, "--once", "--json")
            shown = {i["item"]: i["value"] for i in json.loads(r.stdout)["items"]}
            self.assertEqual((shown["PO_PDout:1"], shown["PO_PDout:3"]), (-5, 1))
        r = self.program.run("monitor", name, "--ip", LOCAL, "--port", str(serve.port), "--once", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("refused the connection", r.stderr)

    def test_serve_refuses_images_that_are_not_what_building_gives(self):
        name = "stale"
        self.program.configure(name, {2: COMPLEX})
        self.program.run("pd", name, "2", "in", "PI_PDin:1", "position=20")
        r = self.program.run("serve", name, "--port", "0", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("Build first", r.stderr)
        shutil.rmtree(os.path.join(self.program.dir, "PROJECTS", name, "bin"))
        r = self.program.run("serve", name, "--port", "0", check=False)
        self.assertIn("build first", r.stderr)
        # A port that is taken is said, not served elsewhere.
        self.program.run("build", name)
        with socket.socket() as taken:
            taken.bind((LOCAL, 0))
            taken.listen()
            r = self.program.run("serve", name, "--port", str(taken.getsockname()[1]), check=False)
            self.assertEqual(r.returncode, 1)
            self.assertIn("Cannot listen", r.stderr)

    def test_an_address_of_another_machine_is_warned_of_and_cannot_be_taken(self):
        name = "listen"
        self.program.configure(name, {2: COMPLEX})
        # Not an address of this machine: binding fails here, nothing is sent anywhere.
        r = self.program.run("serve", name, "--port", "0", "--listen", "10.255.255.1", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("is not a loopback address", r.stderr)
        self.assertIn("Cannot listen on 10.255.255.1", r.stderr)
        r = self.program.run("serve", name, "--port", "0", "--listen", "no.such.host", check=False)
        self.assertEqual(r.returncode, 1)
        self.assertIn("not an IPv4 address", r.stderr)

    def test_monitor_waits_for_a_gateway_that_starts_later(self):
        name = "later"
        self.program.configure(name, {2: COMPLEX})
        port = free_port()
        monitor = subprocess.Popen([CLI, "--program-dir", self.program.dir, "monitor", name, "--ip", LOCAL,
                                    "--port", str(port), "--interval", "100", "--timeout", "300", "--json"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            time.sleep(1.5)  # refused meanwhile, tried again later each time
            self.assertIsNone(monitor.poll())
            serve = subprocess.Popen([CLI, "--program-dir", self.program.dir, "serve", name, "--port", str(port)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                line = monitor.stdout.readline()  # the first refresh once it answers
                self.assertEqual(json.loads(line)["port"], port)
            finally:
                serve.send_signal(signal.SIGINT)
                self.assertEqual(serve.wait(10), 0)
        finally:
            monitor.send_signal(signal.SIGTERM)
            self.assertEqual(monitor.wait(10), 0)
            said = monitor.stderr.read()
            monitor.stdout.close()
            monitor.stderr.close()
        self.assertIn("refused the connection", said)

    def test_hostile_clients_never_hold_up_a_well_behaved_one(self):
        from pymodbus.client import ModbusTcpClient
        name = "hostile"
        self.program.configure(name, {1: WIKA})
        with Serve(self.program, name, "--idle-timeout", "2", "--value=1:in:PD1in:1=1") as serve:
            good = ModbusTcpClient(LOCAL, port=serve.port, timeout=3)
            self.assertTrue(good.connect())
            hostile = []
            try:
                rng = random.Random(52816)
                junk = socket.create_connection((LOCAL, serve.port))
                junk.sendall(bytes(rng.randrange(256) for _ in range(300)))
                past = socket.create_connection((LOCAL, serve.port))
                past.sendall(struct.pack(">HHHBB", 1, 0, 254, 1, 4) + b"\x00\x00")  # says 254, sends 4
                slow = socket.create_connection((LOCAL, serve.port))
                hostile += [junk, past, slow]
                for extra in range(4):  # past the limit: refused
                    try:
                        hostile.append(socket.create_connection((LOCAL, serve.port), timeout=2))
                    except OSError:
                        pass
                frame = struct.pack(">HHHBBHH", 7, 0, 6, 1, 4, 0, 1)
                for k, byte in enumerate(frame):  # one byte at a time, while the good client reads
                    slow.send(bytes([byte]))
                    r = good.read_input_registers(0, 1, slave=1)
                    self.assertFalse(r.isError(), (k, r))
                    self.assertEqual(r.registers[0], 1000)
                    time.sleep(0.1)
            finally:
                good.close()
                for s in hostile:
                    s.close()

    def test_every_request_is_answered_whole_and_in_order(self):
        """Raw frames against the real serve: a bad count and the requests right behind it,
        a pipelined batch larger than any one frame, a reader slower than the writer,
        exception codes, and the frame too long for Modbus TCP."""
        name = "pipelined"
        self.program.configure(name, {1: WIKA})
        with Serve(self.program, name) as serve:
            def read_exactly(s, count):
                got = b""
                while len(got) < count:
                    chunk = s.recv(count - len(got))
                    if not chunk:
                        break
                    got += chunk
                return got
            with socket.create_connection((LOCAL, serve.port), timeout=5) as s:
                s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                # 126 registers is one too many: exception 03, and the write right behind it is done.
                s.sendall(struct.pack(">HHHBBHH", 1, 0, 6, 1, 4, 0, 126))
                time.sleep(0.0002)
                s.sendall(struct.pack(">HHHBBHH", 2, 0, 6, 1, 6, 300, 0x0102) +
                          struct.pack(">HHHBBHH", 3, 0, 6, 1, 3, 300, 1))
                answers = read_exactly(s, 9 + 12 + 11)
                self.assertEqual(answers[:9], struct.pack(">HHHBBB", 1, 0, 3, 1, 0x84, 3))
                self.assertEqual(answers[9:21], struct.pack(">HHHBBHH", 2, 0, 6, 1, 6, 300, 0x0102))
                self.assertEqual(answers[21:], struct.pack(">HHHBBBH", 3, 0, 5, 1, 3, 2, 0x0102))
                # 200 reads in one send (2,400 bytes): all answered, in order.
                s.sendall(b"".join(struct.pack(">HHHBBHH", 1000 + t, 0, 6, 1, 4, 0, 1) for t in range(200)))
                batch = read_exactly(s, 200 * 11)
                self.assertEqual(len(batch), 2200)
                self.assertEqual([struct.unpack(">H", batch[11 * t:11 * t + 2])[0] for t in range(200)],
                                 list(range(1000, 1200)))
                # Codes 128-255 are those of exceptions: 01, with the code byte as sent.
                s.sendall(struct.pack(">HHHBB", 9, 0, 2, 1, 200))
                self.assertEqual(read_exactly(s, 9), struct.pack(">HHHBBB", 9, 0, 3, 1, 200, 1))
                # Requests sent faster than they are read: every answer comes whole.
                requests = 2000
                sender = threading.Thread(target=lambda: s.sendall(
                    b"".join(struct.pack(">HHHBBHH", t, 0, 6, 1, 4, 0, 125) for t in range(requests))))
                sender.start()
                time.sleep(0.3)
                slow = read_exactly(s, requests * 259)
                sender.join()
                self.assertEqual(len(slow), requests * 259)
                self.assertTrue(all(struct.unpack(">HHH", slow[259 * t:259 * t + 6]) == (t, 0, 253)
                                    for t in range(requests)))
                # A frame longer than Modbus TCP allows closes the connection.
                s.sendall(struct.pack(">HHHBB", 10, 0, 255, 1, 4))
                self.assertEqual(s.recv(10), b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
