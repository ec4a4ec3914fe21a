#include "common/prompts.h"

#include <atomic>

#include "common/guarded.h"

namespace qc {
namespace {

std::atomic<ErrorOffer> offered{nullptr};

}  // namespace

void setErrorOffer(ErrorOffer offer) {
    offered = offer;
}

ErrorOffer errorOffer() {
    return offered;
}

std::string errorDisplayText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + ".";
    return message;
}

}  // namespace qc
