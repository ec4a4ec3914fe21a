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

// Shows the error being handled with the unhandled-error display.
inline void showCaughtError(Prompts& prompts, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        prompts.showError(e.what());
    } catch (...) {
        prompts.showError("Unknown error");
    }
}

// The handler takes the signal's arguments when it can, none otherwise.
template <class F>
auto guarded(Prompts& prompts, F handler) {
    return [&prompts, handler = std::move(handler)](auto&&... args) {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                std::invoke(handler, std::forward<decltype(args)>(args)...);
            else
                std::invoke(handler);
        } catch (...) {
            showCaughtError(prompts, std::current_exception());
        }
    };
}

// A member handler of the given object.
template <class C, class M>
requires std::is_member_function_pointer_v<M>
auto guarded(Prompts& prompts, C* object, M member) {
    return guarded(prompts, [object, member](auto&&... args) {
        if constexpr (std::is_invocable_v<M, C*, decltype(args)...>)
            std::invoke(member, object, std::forward<decltype(args)>(args)...);
        else
            std::invoke(member, object);
    });
}

}  // namespace qc
