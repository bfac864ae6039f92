#include "data/register.h"

#include "data/catalogue/statements.h"
#include "data/record_search.h"
#include "data/result_set.h"
#include "base/text/byte_strings.h"

namespace sitora::data {
namespace {

std::string_view SectionStatement(Section section) {
    switch (section) {
    case Section::kSite: return sql::kUpdateSite;
    case Section::kDatabase: return sql::kUpdateDatabase;
    case Section::kRemark: return sql::kUpdateRemark;
    }
    return {};
}

}  // namespace

FieldValue FoundRecord::operator()(std::string_view column) const {
    for (const auto& [name, value] : columns_)
        if (name == column) return value ? FieldValue(*value) : std::nullopt;
    return std::nullopt;
}

void Register::Open(const std::string& program_folder) {
    module_.SetUpConnection(program_folder);
    try {
        work_.Close();
        work_.SetSQL(sql::kRegisterProbe);
        work_.Open();
        work_.Close();
    } catch (const NotARegister&) {
        throw;
    } catch (const DataError& error) {
        work_.Close();
        // SQLite's and PostgreSQL's words for a missing table; anything else (a lock held a
        // moment too long) is told as it is.
        const std::string_view what = error.what();
        if (what.find("no such table") != what.npos || what.find("does not exist") != what.npos)
            throw NotARegister(error.what());
        throw;
    }
}

TADOQuery& Register::ShowMainList() {
    TADOQuery& list = MainList();
    list.Close();
    list.Open();
    return list;
}

TADOQuery& Register::ShowExpiryList(std::string_view space_threshold, std::string_view domain_threshold) {
    const std::string statement = sql::ExpiryList(space_threshold, domain_threshold);
    TADOQuery& list = ExpiryList();
    list.Close();
    list.SetSQL(statement);
    list.Open();
    return list;
}

bool Register::Exists(const std::string& statement) {
    work_.Close();
    work_.SetSQL(statement);
    work_.Open();
    const bool found = work_.RecordCount() > 0;
    work_.Close();
    return found;
}

bool Register::HasAddress(std::string_view address) { return Exists(sql::AddressExists(text::TrimBlanks(address))); }
bool Register::HasNumber(std::string_view number) { return Exists(sql::NumberExists(text::TrimBlanks(number))); }

std::optional<FoundRecord> Register::FindByAddress(std::string_view address) {
    work_.Close();
    work_.SetSQL(sql::LoadRecord(text::TrimBlanks(address)));
    work_.Open();
    if (work_.RecordCount() == 0) {
        work_.Close();
        return std::nullopt;
    }
    FoundRecord record;
    for (int column = 0; column < work_.FieldCount(); ++column) {
        const FieldValue value = work_.Field(column);
        record.columns_.emplace_back(work_.FieldName(column), value ? std::optional<std::string>(*value) : std::nullopt);
    }
    work_.Close();
    return record;
}

std::optional<std::string> Register::Add(const RecordEntry& entry, const protect::SecretBytes& register_key,
                                         const std::optional<std::string>& fields_refusal) {
    // The look-ups and the insert are one step under the write lock: another process adding the
    // same site at the same moment either comes first and is found, or waits.
    ScopedTransaction transaction(module_.ADOConnection1);
    if (HasAddress(entry["web_address"])) return std::string(kAddressExists);
    if (HasNumber(entry["web_id"])) return std::string(kNumberExists);
    if (fields_refusal) return fields_refusal;
    InsertRecord(work_, entry, register_key);
    transaction.Commit();
    return std::nullopt;
}

void Register::SaveSection(Section section, std::string_view address, const ColumnValues& values) {
    work_.Close();
    work_.SetSQL(SectionStatement(section));
    for (const auto& [column, value] : values) work_.SetParameter(column, value);
    work_.SetParameter("web_address", std::string(text::TrimBlanks(address)));
    if (work_.ExecSQL() == 0) throw RecordGone();
}

void Register::SaveDates(std::string_view address, const RecordDates& dates) {
    PrepareDatesSave(work_, dates);
    work_.SetParameter("web_address", std::string(text::TrimBlanks(address)));
    if (work_.ExecSQL() == 0) throw RecordGone();
}

void Register::AdoptDomainExpiry(std::string_view address, const text::Date& date) {
    std::optional<RecordDates> dates = Dates(address);
    if (!dates) throw RecordGone();
    dates->domain_expiry = text::ShortDate(date);
    SaveDates(address, *dates);
}

std::optional<LeadTimes> Register::ReadLeadTimes() {
    work_.Close();
    work_.SetSQL(sql::kLeadTimes);
    work_.Open();
    std::optional<LeadTimes> lead_times;
    if (work_.RecordCount() > 0)
        lead_times = LeadTimes{AsString(work_.FieldByName("web_alarm")), AsString(work_.FieldByName("domain_alarm"))};
    work_.Close();
    return lead_times;
}

void Register::StoreLeadTimes(std::string_view space, std::string_view domain) {
    work_.Close();
    work_.SetSQL(sql::kStoreLeadTimes);
    work_.SetParameter("web_alarm", std::string(space));
    work_.SetParameter("domain_alarm", std::string(domain));
    work_.ExecSQL();
}

DueCounts Register::CountDue(const Thresholds& thresholds) {
    return {data::CountDue(work_, sql::kSpaceDue, "web_endtime", thresholds.space),
            data::CountDue(work_, sql::kDomainDue, "web_enddomaintime", thresholds.domain)};
}

std::set<std::string> Register::AddressesContaining(std::string_view part) {
    part = text::TrimBlanks(part);
    work_.Close();
    work_.SetSQL(sql::kSearchColumns);
    work_.Open();
    std::set<std::string> addresses;
    for (int row = 0; row < work_.RecordCount(); ++row)
        for (int column = 0; column < work_.FieldCount(); ++column)
            if (const FieldValue value = work_.Value(row, column); value && ContainsIgnoringCase(*value, part)) {
                addresses.insert(text::AsciiLower(AsString(work_.Value(row, 0))));
                break;
            }
    work_.Close();
    return addresses;
}

std::vector<RecordToCheck> Register::RecordsToCheck(const std::optional<std::string>& address) {
    work_.Close();
    work_.SetSQL(sql::kCheckList);
    work_.Open();
    // As the register's own look-ups find an address: blanks around it dropped, letter case ignored.
    const std::string wanted = address ? text::AsciiLower(text::TrimBlanks(*address)) : std::string();
    std::vector<RecordToCheck> records;
    for (int row = 0; row < work_.RecordCount(); ++row) {
        const auto cell = [&](int column) { return AsString(work_.Value(row, column)); };
        RecordToCheck record{cell(0), cell(1), cell(2), cell(3), cell(4)};
        if (!address || text::AsciiLower(record.address) == wanted) records.push_back(std::move(record));
    }
    work_.Close();
    return records;
}

}  // namespace sitora::data
