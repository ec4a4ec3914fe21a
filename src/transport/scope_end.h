#pragma once
#include <utility>

namespace qc::transport {

// Runs its action when the scope ends, on success and on failure alike.
template <typename Action>
class AtScopeEnd {
public:
    explicit AtScopeEnd(Action action) : action_(std::move(action)) {}
    ~AtScopeEnd() { action_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    Action action_;
};

}  // namespace qc::transport
