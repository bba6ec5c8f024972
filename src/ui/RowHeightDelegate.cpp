/*
 * Keeps the width the base delegate computes for the item and replaces only the height.
 */
#include "ui/RowHeightDelegate.h"

namespace texmill {

QSize RowHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    return {QStyledItemDelegate::sizeHint(option, index).width(), rowHeight_};
}

}  // namespace texmill
