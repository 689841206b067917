// A list of rows in columns with a header (a report-style SysListView32): the
// standard control that keyboard and screen readers know as a list. One row
// at a time is selected; the arrow keys move the selection.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace platform {

class ListView : public Widget {
public:
    struct Column {
        std::string caption;
        int width_chars = 10;  // the last column also takes the width left over
    };
    ListView(Container& parent, std::vector<Column> columns);

    // Replaces every row (each a cell per column). The selection stays on
    // the row of the same key (see set_key_column) when it is still there,
    // else goes; on_selection_changed runs once if it moved.
    void set_rows(const std::vector<std::vector<std::string>>& rows);
    // The column whose text identifies a row across set_rows (0 unless set).
    void set_key_column(std::size_t column) { key_column_ = column; }
    std::size_t row_count() const;
    std::string cell(std::size_t row, std::size_t column) const;
    std::optional<std::size_t> selected() const;
    // Selects the row (and makes it the focused one), or clears the selection.
    void select(std::optional<std::size_t> row);
    // By the user or by code.
    std::function<void()> on_selection_changed;

protected:
    bool on_reflected(Message& m) override;
    Size measure() override;
    void placed(const Rect& r) override;
    void dpi_changed() override;

private:
    void size_columns();
    void select_quietly(std::optional<std::size_t> row);
    std::vector<Column> columns_;
    std::size_t key_column_ = 0;
    int filling_ = 0;
};

}  // namespace platform
