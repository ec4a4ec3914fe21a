#pragma once
// What a long list operation shows while it runs: the progress bar, the
// status counts and the window. The bar follows every step; the status and
// the window are repainted only as often as a person can see a change.
#include <QElapsedTimer>

namespace qc {
class DocumentState;
}
class QWidget;

namespace qc::addresses {

class TProgressForm;

class ProgressRefresh {
public:
    // With form, the progress window is shown now and closed when done.
    ProgressRefresh(DocumentState& state, TProgressForm* form, QWidget* window);
    ~ProgressRefresh();
    ProgressRefresh(const ProgressRefresh&) = delete;
    ProgressRefresh& operator=(const ProgressRefresh&) = delete;

    void setBar(long long position);
    // The status counts and a repaint of the window, when the last was long enough ago.
    void refresh();
    // The same, now.
    void refreshNow();
    // Whether refresh() would paint now.
    bool due() const;

private:
    static constexpr int kPaintIntervalMs = 40;

    DocumentState& state_;
    TProgressForm* form_;
    QWidget* window_;
    QElapsedTimer sincePaint_;
};

}  // namespace qc::addresses
