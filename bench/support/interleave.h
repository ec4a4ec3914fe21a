#pragma once
// Two runs set beside each other go in the order first, second, second,
// first, so that a host growing busier or quieter meanwhile weighs on both
// alike.
namespace qc::bench {

// Calls run(false) for the first and run(true) for the second, in that order.
template <class Run>
void interleave(Run run) {
    for (const bool second : {false, true, true, false}) run(second);
}

}  // namespace qc::bench
