#pragma once
// How a grid of the channel editor is set up: one line a row, its widths and cell editors
// from its column table, and headers that fit their texts.
#include <QTableView>
#include <span>

#include "gui/channels/grid_columns.h"
#include "gui/common/app_state.h"

// A grid of whole rows, one selected at a time, found by `name`.
QTableView* grid(const AppState& state, const char* name, QWidget* parent);
// Widths and drop-downs of a grid from its column table; the editors belong to `owner`.
void apply_columns(const AppState& state, QTableView* v, std::span<const GridColumn> columns, QObject* owner);
// A column is at least as wide as its header (in the header's own font): longer
// translations widen it instead of being cut off.
void fit_headers(QTableView* v);
