#pragma once
// The road combo driven by hand. Its list is a window of its own (a pop-up,
// or a list standing in the page), not a Qt drop-down view, so choosing a row
// reads where the list shows it; everything else is the user's clicks and keys.

#include "DropListCombo.h"
#include "UserInput.h"

#include <QString>

namespace hands {

// Opens the list with a click on the combo (a list standing in the page is
// open already) and clicks the row of exactly that text; a row out of sight is
// typed up to first. False when the list did not open or has no such row.
inline bool ChooseRow(CDropListCombo* combo, const QString& text)
{
    if (combo == nullptr || combo->GetListSource() == nullptr)
        return false;
    CComboDropList& list = combo->GetDropList();
    if (!list.IsDropped())
        Click(combo);
    if (!WaitFor([&list] { return list.IsDropped(); }, 3000))
        return false;
    const int row = combo->FindStringExact(0, text.toStdString().c_str());
    if (row < 0)
        return false;
    auto shown = [&list, row] { return row >= list.GetTopIndex() && row < list.GetTopIndex() + list.GetVisibleRows(); };
    if (!shown()) {
        // A list standing in the page takes the keys through its combo.
        if (list.IsChildMode() && !combo->hasFocus())
            Click(combo);
        Type(text);
        if (!shown())
            return false;
    }
    Click(&list, list.RowRect(row).center());
    return true;
}

}  // namespace hands
