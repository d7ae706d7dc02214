#pragma once
// Our product logo: a blue tile with the gateway's two sides, an IO-Link port and the
// Modbus side, joined. Drawn, not loaded, so the about box, the windows and the
// installed icons are the same picture.
#include <QImage>

QImage product_logo(int size);
