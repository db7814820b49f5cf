#pragma once

namespace attendance::rules {

// Declares the shift table `planwork`, the holiday calendar `holiday` and the
// registrations `dengji`, with the fields and tags their screens and readers use.
void declareRulesTables();

} // namespace attendance::rules
