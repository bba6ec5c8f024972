// Gives every row of a list the same fixed height, so the browser lists keep
// their designed row pitch whatever the font's own line height is.
#pragma once

#include <QStyledItemDelegate>

namespace texmill {

class RowHeightDelegate : public QStyledItemDelegate {
public:
    RowHeightDelegate(int rowHeight, QObject* parent)
        : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_;
};

}  // namespace texmill
