#include "check/register_records.h"

namespace sitora::check {
namespace {

std::optional<text::Date> StoredDate(const std::string& stored) {
    // A date kept with a time of day ("2027-3-1 0:00:00", from an old register) is still that date.
    return text::ParseDate(stored.substr(0, stored.find(' ')));
}

}  // namespace

std::vector<CheckedRecord> ReadCheckedRecords(data::Register& register_, const std::optional<std::string>& address) {
    std::vector<CheckedRecord> records;
    for (data::RecordToCheck& record : register_.RecordsToCheck(address))
        records.push_back({std::move(record.number), std::move(record.name), std::move(record.address),
                           std::move(record.domain), StoredDate(record.domain_expiry)});
    return records;
}

int CertificateLeadDays(data::Register& register_, const text::Date& today) {
    return text::DaysBetween(today, register_.ThresholdsFor(today).space);
}

}  // namespace sitora::check
