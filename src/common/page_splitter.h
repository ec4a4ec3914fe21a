#pragma once
// The splitter between the two parts of a page: a thin handle, the parts
// follow the handle while it is dragged, and neither part can be squeezed away.
// Once given a share for its first part, it keeps it: each new size of the
// splitter gives the first part its share and the rest to the other, and
// dragging the handle makes the first part's new size the share. Without a
// share the parts keep the sizes they were given.
#include <QSplitter>
#include <optional>

namespace qc {

class PageSplitter : public QSplitter {
    Q_OBJECT
public:
    PageSplitter(Qt::Orientation orientation, const char* name, QWidget* parent);

    // Takes the share for the next size the splitter gets.
    void keepShare(float share) { share_ = share; }
    // Takes the share and gives it at the splitter's present size.
    void setShare(float share);

signals:
    // The handle was dragged: the first part's new size is the share.
    void shareMoved(float share);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyShare(QSize size);

    std::optional<float> share_;
};

}  // namespace qc
