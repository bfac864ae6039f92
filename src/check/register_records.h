#pragma once
// The check's side of the register: the records it checks and the lead time certificates share.
#include <optional>
#include <string>
#include <vector>

#include "data/register.h"
#include "check/site_check.h"

namespace sitora::check {

// Every record (or the one at `address`, found as the register finds it: letter case ignored) with its domain, address and domain run-out date.
std::vector<CheckedRecord> ReadCheckedRecords(data::Register& register_, const std::optional<std::string>& address = {});

// The lead time for spaces in days (t_set), which certificates share.
int CertificateLeadDays(data::Register& register_, const text::Date& today);

}  // namespace sitora::check
