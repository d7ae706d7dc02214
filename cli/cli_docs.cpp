// Writes the command line's manual page and its bash completion from the command table
// at build time, so that neither can drift from what the program parses.
// Also the Debian changelog from our CHANGELOG.md.
// Usage: cf52816-cli-docs man DATE FILE | bash FILE | changelog CHANGELOG.md FILE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "cli/suggest.h"
#include "core/app/app_paths.h"

namespace {

// Text safe in roff: backslashes and hyphens escaped, no line starting with a dot.
std::string roff(const std::string& text) {
  // Works in two passes, and their order matters: the second inserts backslashes of its own, which
  // the first would turn into printed ones. "a-b", a line break and ".c" come out as "a\-b", a
  // line break and "\&.c".
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  std::string safe;
  // Starts as true because callers also put the result at the beginning of a line, where a dot or
  // an apostrophe would be read as a roff request. The "\&" put before it prints nothing.
  bool line_start = true;
  for (const char c : out) {
    if (line_start && (c == '.' || c == '\'')) safe += "\\&";
    safe += c;
    line_start = c == '\n';
  }
  return safe;
}

std::string full_name(const CLI::App* sub) {
  std::string name = sub->get_name();
  // Climbs towards the root and puts each parent's name in front. It stops below the program
  // itself, the only app without a parent, so `list` under `catalog` gives "catalog list".
  for (const CLI::App* p = sub->get_parent(); p && p->get_parent(); p = p->get_parent())
    name = p->get_name() + " " + name;
  return name;
}

void option_lines(std::ostream& out, const CLI::App* app) {
  for (const CLI::Option* o : app->get_options()) {
    // The help option belongs to every command and would be repeated in each section.
    if (o->get_name(false, true) == "-h,--help") continue;
    if (o->get_positional()) {
      out << ".TP\n.I " << roff(o->get_name(true)) << '\n' << roff(o->get_description()) << '\n';
      continue;
    }
    std::string name = o->get_name(false, true);
    // Turns "-o,--output" into "-o, --output". The search goes on two characters further, behind
    // the inserted comma and space, so it does not find the same comma again.
    for (std::size_t at = name.find(','); at != std::string::npos; at = name.find(',', at + 2))
      name.replace(at, 1, ", ");
    // A plain flag expects no items and is listed without VALUE.
    out << ".TP\n.B " << roff(name) << (o->get_items_expected_max() > 0 ? " \\fIVALUE\\fR" : "") << '\n'
        << roff(o->get_description()) << '\n';
  }
}

int man_page(const std::string& date, std::ostream& out) {
  const auto cli = cf::make_cli_app();
  // The date is the caller's and not the clock's, so the same table and arguments give the same
  // page.
  out << ".TH CF52816\\-CLI 1 \"" << date << "\" \"cf52816-cli " << cf::ProductIdentity::software_version
      << "\" \"User Commands\"\n"
      << ".SH NAME\ncf52816\\-cli \\- command line of the CF52816 IO\\-Link / Modbus TCP gateway configurator\n"
      << ".SH SYNOPSIS\n.B cf52816\\-cli\n[\\fB\\-\\-program\\-dir\\fR \\fIDIR\\fR] [\\fB\\-\\-language\\fR "
         "\\fINAME\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
      << ".SH DESCRIPTION\n"
      << "Does what the configurator's windows do, one action per command, on the same files: "
         "configurations, their communication parameters, IO\\-Link devices bound to ports from "
         "their IODD files and mapped into the gateway's Modbus data areas, the two memory images, "
         "the update through the external updater, the register map, and built images read back.\n"
      << ".PP\nCommands that change a configuration hold its lock from reading to writing and "
         "write every file in one step. PORT counts from 1.\n"
      << ".SH OPTIONS\n";
  option_lines(out, &cli->app);
  out << ".SH COMMANDS\n";
  for (const auto& [sub, command] : cli->subcommands) {
    if (!command->run) continue;  // a group: its commands follow
    out << ".SS " << roff(full_name(sub));
    // Still on the .SS line: the positionals follow the command's name in the heading, and the
    // line break comes only with the summary.
    for (const CLI::Option* o : sub->get_options())
      if (o->get_positional()) out << " \\fI" << roff(o->get_name(true)) << "\\fR";
    // The full stop is added here, so summaries in the command table go without one.
    out << "\n" << roff(command->summary) << ".\n";
    out << ".RS\n";
    option_lines(out, sub);
    out << ".RE\n";
    // Between .nf and .fi roff keeps the line breaks of the example instead of filling the lines.
    out << ".PP\nExample:\n.RS\n.nf\n" << roff(command->example) << "\n.fi\n.RE\n";
  }
  out << ".SH EXIT STATUS\n0 on success, 1 when the action is refused (the reason is printed), 2 for wrong usage.\n"
      << ".SH FILES\n.TP\n.I ~/.local/share/cf52816\nThe configurations (PROJECTS/NAME), the settings, your IODD "
         "files, the firmware files and the updater, when installed; a portable program folder keeps them "
         "beside the program.\n"
      << ".TP\n.I /usr/share/cf52816\nThe shipped languages, demo descriptions and IO\\-Link standard definitions.\n"
      << ".TP\n.I /usr/share/doc/cf52816/json\nThe JSON schemas of what \\fB\\-\\-json\\fR and \\fBexport \\-\\-format "
         "json\\fR print, one file per command (a portable program folder has them in json/).\n"
      << ".SH SEE ALSO\n.BR cf52816 (1)\n";
  return 0;
}

// The values an option takes from its list ("TEXT:{csv,html,json}"), each quoted for the
// script; empty when it takes any text.
std::string quoted_values(const CLI::Option* o) {
  // A null option is allowed and gives an empty string, as bash_completion looks positionals up by
  // name and may find none. The list {csv,html} becomes 'csv' 'html'.
  std::string out;
  if (o)
    for (const std::string& value : cf::listed_values(o->get_type_name()))
      out += (out.empty() ? "" : " ") + std::string("'") + value + "'";
  return out;
}

// Sub-commands, options, and the values a positional takes: configuration names from
// `cf52816-cli list`, catalog files from `catalog list`, files for FILE.
int bash_completion(std::ostream& out) {
  const auto cli = cf::make_cli_app();
  std::string top, groups;
  // The script first walks the words before the cursor: `command` becomes the command's full name
  // and `n` the number of words after it that are not options. For `bind Big 1` and a fourth word
  // being typed, n is 2. The groups `catalog` and `lang` are written out in that walk, so a new
  // group has to be added there by hand, while the branches further down follow the command table.
  out << "# bash completion for cf52816-cli, written by the build from its command table\n"
      << "# One candidate per line of standard input that starts with the word typed (its quotes and\n"
      << "# backslashes taken off), offered quoted for the shell: \"Line 1\" stays one word.\n"
      << "_cf52816_offer() {\n"
      << "  local line word=${cur//\\\\/}\n"
      << "  word=${word#[\\\"\\']}\n"
      << "  COMPREPLY=()\n"
      << "  while IFS= read -r line; do\n"
      << "    [[ -n $line && $line == \"$word\"* ]] && COMPREPLY+=(\"$(printf '%q' \"$line\")\")\n"
      << "  done\n"
      << "}\n"
      << "_cf52816_cli() {\n"
      << "  local cur prev words cword\n"
      << "  _init_completion || return\n"
      << "  local i command=\"\" n=0 dir=()\n"
      << "  for ((i = 1; i < cword; i++)); do\n"
      << "    case \"${words[i]}\" in\n"
      << "      --program-dir) dir=(--program-dir \"${words[i + 1]}\"); ((i++)); continue ;;\n"
      << "      --language) ((i++)); continue ;;\n"
      << "      -*) continue ;;\n"
      << "    esac\n"
      << "    if [[ -z $command ]]; then command=\"${words[i]}\"\n"
      << "    elif [[ $command == catalog || $command == lang ]] && ((n == 0)); then command=\"$command ${words[i]}\"\n"
      << "    else ((n++)); fi\n"
      << "  done\n"
      << "  case \"$prev\" in\n"
      << "    --program-dir|-o|--output|--standard-definitions) _filedir; return ;;\n"
      // Offered as the names are, never put through compgen -W, which would expand them.
      << "    --language) _cf52816_offer < <(cf52816-cli \"${dir[@]}\" lang list 2>/dev/null); return ;;\n"
      << "  esac\n";
  // Only direct children of the program; commands inside a group are offered once the group's name
  // has been typed.
  for (const auto& [sub, command] : cli->subcommands)
    if (sub->get_parent() == &cli->app) top += (top.empty() ? "" : " ") + sub->get_name();
  out << "  if [[ -z $command ]]; then\n"
      << "    COMPREPLY=($(compgen -W \"" << top << " --program-dir --language --version --help\" -- \"$cur\"))\n"
      << "    return\n  fi\n"
      << "  case \"$command\" in\n";
  for (const auto& [sub, command] : cli->subcommands) {
    // Must be the same text that the script's walk builds in `command`, two words for a command in
    // a group, or this branch is never chosen.
    const std::string name = full_name(sub);
    out << "    \"" << name << "\")\n";
    if (!command->run) {
      std::string children;
      for (const CLI::App* child : sub->get_subcommands({}))
        children += (children.empty() ? "" : " ") + child->get_name();
      // A group takes just one word, its sub-command, so nothing is offered after the first.
      out << "      ((n == 0)) && COMPREPLY=($(compgen -W \"" << children << "\" -- \"$cur\")); return ;;\n";
      continue;
    }
    std::string options;
    std::vector<std::string> positionals;
    for (const CLI::Option* o : sub->get_options()) {
      if (o->get_positional()) {
        positionals.push_back(o->get_name(true));
        continue;
      }
      std::string names = o->get_name(false, true);
      for (char& c : names)
        if (c == ',') c = ' ';
      options += " " + names;
    }
    // These tests come first in the branch and return, so the word after such an option completes
    // to the option's values and not to the positional due at that place.
    for (const CLI::Option* o : sub->get_options())
      if (const std::string values = quoted_values(o); !o->get_positional() && !values.empty())
        out << "      [[ $prev == " << o->get_name(false, false) << " ]] && { _cf52816_offer < <(printf '%s\\n' "
            << values << "); return; }\n";
    // Each name was added with a space before it; substr(1) drops the first one. With no options
    // the string is empty and has to be taken from 0, as starting at 1 would throw.
    out << "      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \"" << options.substr(options.empty() ? 0 : 1)
        << "\" -- \"$cur\")); return; fi\n"
        << "      case $n in\n";
    // The position k is compared with the script's `n`, so the order in which the table defines
    // the positionals is the order in which they are completed.
    for (std::size_t k = 0; k < positionals.size(); ++k) {
      const std::string& p = positionals[k];
      out << "        " << k << ") ";
      // Names and catalog files are asked from the program when the user presses the key, with the
      // --program-dir already typed, so they match the folder in use. Errors go to /dev/null to
      // keep them off the prompt.
      if (p == "NAME")
        out << "_cf52816_offer < <(cf52816-cli \"${dir[@]}\" list 2>/dev/null)";
      else if (p == "CATALOG_FILE")
        out << "_cf52816_offer < <(cf52816-cli \"${dir[@]}\" catalog list 2>/dev/null | cut -d' ' -f1)";
      else if (const std::string values = quoted_values(sub->get_option_no_throw(p)); !values.empty())
        out << "_cf52816_offer < <(printf '%s\\n' " << values << ")";
      else if (p == "FILE" || p == "A" || p == "B")
        out << "_filedir";
      else
        out << ":";
      out << " ;;\n";
    }
    out << "      esac ;;\n";
  }
  out << "  esac\n}\ncomplete -F _cf52816_cli cf52816-cli\n";
  return 0;
}

// "2026-12-13" as a Debian changelog wants it: "Sun, 13 Dec 2026 12:00:00 +0000".
std::string rfc2822(const std::string& iso) {
  int y = 0;
  unsigned m = 0, d = 0;
  // An empty result is the sign of failure, and debian_changelog stops on it.
  if (std::sscanf(iso.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return {};
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  // Numbers that fit the pattern but not the calendar, such as 2026-02-30, are refused here.
  if (!date.ok()) return {};
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The encoding counts from Sunday as 0, the order of `days`.
  const unsigned weekday = std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding();
  char out[64];
  std::snprintf(out, sizeof out, "%s, %02u %s %d 12:00:00 +0000", days[weekday], d, months[m - 1], y);
  return out;
}

// Words of `text` in lines of at most 78 columns, the first after `first`, the rest after `rest`.
std::string wrapped(const std::string& text, const std::string& first, const std::string& rest) {
  // Splitting at white space also folds line breaks and runs of spaces into single separators.
  std::istringstream words(text);
  std::string out = first, word;
  std::size_t column = first.size();
  bool line_empty = true;
  while (words >> word) {
    // The 1 is the space before the word. At column 70 a word of 7 still fits, making 78, and one
    // of 8 moves to the next line. A word too long for any line stands alone, because an empty
    // line is never broken. Columns are counted in bytes, so accented text wraps a little earlier.
    if (!line_empty && column + 1 + word.size() > 78) {
      out += "\n" + rest;
      column = rest.size();
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  return out + "\n";
}

// "## VERSION (DATE)" sections with "- " items (continued on indented lines) become
// Debian changelog entries, newest first as written.
int debian_changelog(std::istream& in, std::ostream& out) {
  // An entry can only be written when its section is complete, which shows at the next heading or
  // at the end of the input. Until then version, date and items are collected here, with `item`
  // holding the one that may still be continued.
  std::string line, version, date, item;
  std::vector<std::string> items;
  bool any = false;
  const auto flush_item = [&] {
    if (!item.empty()) items.push_back(item);
    item.clear();
  };
  const auto flush_entry = [&] {
    flush_item();
    // The first heading also flushes, with no section before it; that is no error.
    if (version.empty()) return true;
    const std::string when = rfc2822(date);
    // A section without a readable date ends the whole conversion, as an entry needs one in its
    // last line.
    if (when.empty()) return false;
    out << (any ? "\n" : "") << "cf52816 (" << version << "-1) unstable; urgency=medium\n\n";
    for (const std::string& i : items) out << wrapped(i, "  * ", "    ");
    // The format is strict here: one space before the two hyphens, and two spaces between the
    // address and the date.
    out << "\n -- CF52816 configurator <support@korvex.example>  " << when << "\n";
    any = true;
    items.clear();
    return true;
  };
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      // Has to come before the next lines, which overwrite the version and date of the section
      // being closed.
      if (!flush_entry()) return 1;
      const std::size_t open = line.find(" (");
      // For "## 1.2.0 (2026-12-13)" the bracket is found at 8, so the version is the 5 characters
      // from 3 and the date the 10 characters from 10.
      version = line.substr(3, open == std::string::npos ? std::string::npos : open - 3);
      date = open == std::string::npos ? "" : line.substr(open + 2, line.find(')', open) - open - 2);
    } else if (line.rfind("- ", 0) == 0) {
      flush_item();
      item = line.substr(2);
    } else if (line.rfind("  ", 0) == 0 && !item.empty()) {
      // A continuation loses its indent and is joined with one space; wrapped() breaks the lines
      // afresh later.
      item += " " + line.substr(line.find_first_not_of(' '));
    }
  }
  // The last section has no heading after it and is written here. Input without a single entry
  // counts as a failure.
  return flush_entry() && any ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "man") {
    std::ofstream out(args[2], std::ios::binary);
    // The writers return 0 for success, so the result is 0 only if the flush succeeds too. A file
    // that could not be opened or fully written leaves the stream failed and gives exit code 1,
    // which lets the build stop.
    return man_page(args[1], out) || !out.flush();
  }
  if (args.size() == 2 && args[0] == "bash") {
    std::ofstream out(args[1], std::ios::binary);
    return bash_completion(out) || !out.flush();
  }
  if (args.size() == 3 && args[0] == "changelog") {
    std::ifstream in(args[1], std::ios::binary);
    std::ofstream out(args[2], std::ios::binary);
    // A changelog that cannot be opened reads as empty, yields no entry and so ends in 1 as well.
    return debian_changelog(in, out) || !out.flush();
  }
  std::cerr << "usage: cf52816-cli-docs man DATE FILE | bash FILE | changelog CHANGELOG.md FILE\n";
  // Wrong usage has its own code, apart from the 1 of a failed write.
  return 2;
}
