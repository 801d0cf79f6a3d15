#pragma once
// platform/core/ProcessStats: what the operating system says about this process.
// Offers the resident set size; hides where it is read from (/proc on Linux).
namespace Skerrow {

/// Bytes of this process held in memory (its resident set); 0 when the system does not say.
double ProcessResidentBytes();

} // namespace Skerrow
