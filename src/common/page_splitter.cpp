#include "common/page_splitter.h"

namespace qc {

QSplitter* pageSplitter(Qt::Orientation orientation, const char* name, QWidget* parent) {
    auto* splitter = new QSplitter(orientation, parent);
    splitter->setObjectName(name);
    splitter->setHandleWidth(4);
    splitter->setOpaqueResize(true);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

}  // namespace qc
