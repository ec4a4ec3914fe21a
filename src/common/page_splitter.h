#pragma once
// The splitter between the two parts of a page: a thin handle, the parts
// follow the handle while it is dragged, and neither part can be squeezed away.
#include <QSplitter>

namespace qc {

QSplitter* pageSplitter(Qt::Orientation orientation, const char* name, QWidget* parent);

}  // namespace qc
