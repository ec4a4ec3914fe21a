#include "app/layout.h"

namespace qc::app {

LayoutSizes FormResize(LayoutRefs& refs, int pageWidth, int pageHeight) {
    // A page of no height (a minimised window) would make the next scaling
    // divide by zero; keep the references until the page has a size again.
    if (pageWidth <= 0 || pageHeight <= 0 || refs.pageHeightRef <= 0.0f || refs.pageWidthRef <= 0.0f)
        return {static_cast<int>(refs.messageHeightRef), static_cast<int>(refs.groupWidthRef)};
    refs.messageHeightRef = static_cast<float>(static_cast<double>(pageHeight) * refs.messageHeightRef /
                                               static_cast<double>(refs.pageHeightRef));
    refs.groupWidthRef = static_cast<float>(static_cast<double>(pageWidth) * refs.groupWidthRef /
                                            static_cast<double>(refs.pageWidthRef));
    refs.pageHeightRef = static_cast<float>(pageHeight);
    refs.pageWidthRef = static_cast<float>(pageWidth);
    return {static_cast<int>(refs.messageHeightRef), static_cast<int>(refs.groupWidthRef)};
}

}  // namespace qc::app
