#pragma once
// A document state for area tests: counts the status refreshes and the
// capacity warnings instead of showing them.
#include "common/document_state.h"

namespace qc::test {

class CountingState : public DocumentState {
public:
    int updates = 0;
    int limitMessages = 0;
    void UpdateStatus() override { ++updates; }
    void ShowListLimitMessage() override { ++limitMessages; }
};

}  // namespace qc::test
