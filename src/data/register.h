#pragma once
// The register as its users see it: records found, added, saved section by section; the lists the
// windows show; what is due; what the check reads and may change. Every statement of the catalogue
// runs in here (or in the data layer's helpers it calls); nothing above it writes SQL or drives a
// query, except that the windows' grids show the two lists' queries as their models.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/data_error.h"
#include "data/data_module.h"
#include "data/expiry_rules.h"
#include "data/record_dates.h"
#include "data/record_entry.h"
#include "base/text/dates.h"

namespace sitora::data {

// The record a save or an adoption names is no longer there (another window or process deleted it).
class RecordGone : public DataError {
public:
    RecordGone() : DataError("the record is gone") {}
};

// One record as stored, its columns by name; a missing column reads as no value.
class FoundRecord {
public:
    FieldValue operator()(std::string_view column) const;
    // In the table's order.
    const std::vector<std::pair<std::string, std::optional<std::string>>>& Columns() const { return columns_; }

private:
    friend class Register;
    std::vector<std::pair<std::string, std::optional<std::string>>> columns_;
};

// What the check reads of a record: its dates as stored.
struct RecordToCheck {
    std::string number, name, address, domain, domain_expiry;
};

// The four sections of a record the detail window saves one at a time.
enum class Section { kSite, kDatabase, kRemark };

// A section's values by column, account columns already sealed.
using ColumnValues = std::vector<std::pair<std::string_view, std::string>>;

struct DueCounts {
    int spaces = 0;
    int domains = 0;
};

// The lead times as t_set stores them (text); nothing when t_set has no row.
struct LeadTimes {
    std::string space, domain;
};

class Register {
public:
    Register() = default;
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

    // Opens db.mdb in the program folder, or the server register.conf there names. Throws
    // DataError as TDataModule1::SetUpConnection does.
    // A file without the register's tables is no register either (NotARegister).
    void Open(const std::string& program_folder);

    // The register key under `data_key` (made first when `create` and there is none); nothing when
    // the register's key was wrapped under another data key.
    const protect::SecretBytes* Key(std::string_view data_key, bool create) {
        return module_.RegisterKey(data_key, create);
    }

    // The connection and the queries beneath: the grids' models and the bulk verbs' engine.
    TDataModule1& Module() { return module_; }
    TADOQuery& MainList() { return module_.ADOQuery1; }
    TADOQuery& ExpiryList() { return module_.ADOQuery5; }

    // The main list (every record in table order) opened again.
    TADOQuery& ShowMainList();
    // The expiry list for the two threshold dates as the main window shows them.
    TADOQuery& ShowExpiryList(std::string_view space_threshold, std::string_view domain_threshold);

    // Look-ups as Jet makes them: blanks around dropped, letter case ignored.
    bool HasAddress(std::string_view address);
    bool HasNumber(std::string_view number);
    std::optional<FoundRecord> FindByAddress(std::string_view address);

    // Adds the entry under the write lock after the register's checks: no second address, no
    // second number, then `fields_refusal` (the caller's own check of the fields). Returns the
    // refusal, worded as the add window shows it, or nothing when the record was added.
    std::optional<std::string> Add(const RecordEntry& entry, const protect::SecretBytes& register_key,
                                   const std::optional<std::string>& fields_refusal = std::nullopt);

    // Writes a section of the record at `address`. Throws RecordGone when no row has it; an
    // older register that holds the address twice has both rows take the section.
    void SaveSection(Section section, std::string_view address, const ColumnValues& values);
    void SaveDates(std::string_view address, const RecordDates& dates);
    std::optional<RecordDates> Dates(std::string_view address) { return LoadDates(work_, address); }
    // The domain run-out date of the record at `address` replaced, its other dates as stored.
    void AdoptDomainExpiry(std::string_view address, const text::Date& date);

    // The lead times as stored, and stored anew in every row of t_set.
    std::optional<LeadTimes> ReadLeadTimes();
    void StoreLeadTimes(std::string_view space, std::string_view domain);
    // Today plus the lead times. Throws DataError for a t_set without rows or with a bad lead time.
    Thresholds ThresholdsFor(const text::Date& today) { return ReadThresholds(work_, today); }
    DueCounts CountDue(const Thresholds& thresholds);
    // Every space and domain due by the thresholds, in the order they run out.
    std::vector<RunOut> RunOuts(const Thresholds& thresholds) { return ListRunOuts(work_, thresholds); }

    // The addresses (letters in small case) of every record whose name, address, domain, IP,
    // contact or remark holds `part` anywhere, letters compared without case.
    std::set<std::string> AddressesContaining(std::string_view part);

    // Every record the check reads, in table order, or the one at `address` (found as the
    // register finds it).
    std::vector<RecordToCheck> RecordsToCheck(const std::optional<std::string>& address = std::nullopt);

private:
    bool Exists(const std::string& statement);

    TDataModule1 module_;
    TADOQuery work_{module_.ADOConnection1};  // the verbs' own: never a grid's model
};

}  // namespace sitora::data
