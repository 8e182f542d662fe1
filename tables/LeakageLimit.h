#pragma once
// The over-limit rule of the support table: a support is over the leakage
// limit when its leakage current I_opory is strictly greater than 40 mA. A
// current of exactly 40 is not, and neither is a null current (read as 0).
// The support grid's red rows, the over-limit filter and the report's bold
// rows all apply this one rule.

inline constexpr double LeakageLimit = 40.0; // mA

inline bool IsOverLeakageLimit(double iOpory) {
    return iOpory > LeakageLimit;
}
