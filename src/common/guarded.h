#pragma once
// Every handler is connected to its signal through this wrapper. An error the
// handler raises ends it where it stood and is shown by the unhandled-error
// display (the box titled "Quillcast"); it never unwinds through Qt's signal
// frames, which Qt does not allow.
//
//   connect(button, &QToolButton::clicked, this, guarded(prompts_, [this] { gLoadClick(); }));
//   connect(list, &EntryListView::keyDown, this, guarded(prompts_, this, &RecipientsPage::gListKeyDown));
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "common/prompts.h"

namespace qc {

// The error display of the errors whose box offers the person a way out (a
// server certificate to trust): true when it showed the error. The area that
// knows such errors sets it once; the unhandled-error display asks it first.
using ErrorOffer = bool (*)(Prompts& prompts, const std::exception_ptr& error);
void setErrorOffer(ErrorOffer offer);
ErrorOffer errorOffer();

// Shows the error being handled with the unhandled-error display.
inline void showCaughtError(Prompts& prompts, const std::exception_ptr& error) {
    if (const ErrorOffer offer = errorOffer(); offer && offer(prompts, error)) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        prompts.showError(e.what());
    } catch (...) {
        prompts.showError("Unknown error");
    }
}

// The handler takes the signal's arguments when it can, none otherwise. The
// choice is made in plain function templates, where the branch not taken is
// never compiled, so every compiler accepts a handler that takes fewer.
template <class F, class... A>
void callHandler(F& handler, A&&... args) {
    if constexpr (std::is_invocable_v<F&, A...>)
        std::invoke(handler, std::forward<A>(args)...);
    else
        std::invoke(handler);
}

template <class C, class M, class... A>
void callMember(C* object, M member, A&&... args) {
    if constexpr (std::is_invocable_v<M, C*, A...>)
        std::invoke(member, object, std::forward<A>(args)...);
    else
        std::invoke(member, object);
}

template <class F>
auto guarded(Prompts& prompts, F handler) {
    return [&prompts, handler = std::move(handler)](auto&&... args) mutable -> void {
        try {
            callHandler(handler, std::forward<decltype(args)>(args)...);
        } catch (...) {
            showCaughtError(prompts, std::current_exception());
        }
    };
}

// A member handler of the given object.
template <class C, class M>
requires std::is_member_function_pointer_v<M>
auto guarded(Prompts& prompts, C* object, M member) {
    return guarded(prompts, [object, member](auto&&... args) -> void {
        callMember(object, member, std::forward<decltype(args)>(args)...);
    });
}

}  // namespace qc
