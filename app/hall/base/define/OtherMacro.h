#pragma once
// Product numbers of single-game packages.

namespace hall::GlobalDefine::PRODUCT {
inline constexpr int NIUNIU = 1099;
}
