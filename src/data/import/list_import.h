#pragma once
// Adding the records of a list file to the register, each row checked as the add window
// checks an entry, all in one transaction.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/import/list_file.h"

namespace sitora::data {

class Register;

struct ListImportOptions {
    bool dry_run = false;       // check every row, write nothing
    bool skip_refused = false;  // add the rows that pass even when others are refused
    ListEncoding encoding = ListEncoding::kDetect;
    HeadingChoices headings = {};  // the user's word on headings that do not settle themselves
    // Called after every few hundred rows with the rows checked so far and the most there may be.
    std::function<void(std::size_t rows_done, std::size_t rows_at_most)> progress = {};
};

// Why a row is refused, as a value: the import window and sitora-cli word it.
struct RowRefusal {
    enum class Kind {
        kNumberTooShort,          // the add window's rule
        kAddressExists,           // in the register (`value`), or as line `same_as_line`
        kNumberExists,            // likewise
        kBadDate,                 // `value` in the date column `column` is no date of the lists' years
        kShortYear,               // ... is written with a two-digit year
        kNoDates,                 // all four dates blank
        kNoRunOutDate,            // a purchase date without the run-out date `column` of its kind
        kSpaceDatesOutOfOrder,    // the add window's rules
        kDomainDatesOutOfOrder,
        kSurplusCells,            // more cells than headings
        kOversizedCell,
        kNulInCell,
        kDigitsLost,              // a workbook's number cell in `column` with more than 15 significant digits
    };
    Kind kind;
    std::size_t same_as_line = 0;
    std::string value{};
    std::string column{};
    bool operator==(const RowRefusal&) const = default;
};

struct RefusedRow {
    std::size_t line;
    RowRefusal refusal;
};

// Refusals of one reason, with the lines that got it, in file order.
struct RefusalGroup {
    RowRefusal refusal;
    std::vector<std::size_t> lines;
};

// The refusals grouped by reason, groups in the order of their first line: 300 rows refused
// for one reason are one group.
std::vector<RefusalGroup> GroupRefusals(const std::vector<RefusedRow>& refused);

struct ListImportResult {
    std::size_t accepted = 0;  // rows that passed (and, unless nothing was written, went in)
    std::vector<RefusedRow> refused;
    bool written = false;
};

// Reads `bytes` as a list file, as a stream, and adds its rows to the connected register. Rows are checked
// in file order: number of at least 6 bytes, address and number present neither in the register
// nor in an earlier row (without regard to case), four valid dates within the lists' years, the
// date order. Nothing is written when a row is refused (unless `skip_refused`) or with
// `dry_run`. Throws DataError when the file cannot be read or the register cannot be written;
// then nothing is written.
ListImportResult ImportList(Register& records, ListBytes& bytes, std::string_view data_key,
                            const ListImportOptions& options);
ListImportResult ImportList(Register& records, std::string_view bytes, std::string_view data_key,
                            const ListImportOptions& options);

// A list as the import would take it, for a look before anything is written: every row with
// its cells and the refusal the import gives it (none: it would be added). A row's cells are
// kept one after another in one string, so that a long list takes little more memory than
// its text.
class PreviewRow {
public:
    explicit PreviewRow(const ListRow& row);
    std::size_t Line() const { return line_; }
    std::string_view Cell(std::size_t cell) const;

    std::optional<RowRefusal> refusal;

private:
    std::size_t line_;
    std::string text_;
    std::vector<std::uint32_t> ends_;  // where each cell ends in text_
};
struct ListPreview {
    std::vector<std::string> headings;      // as the list writes them
    std::vector<HeadingVerdict> verdicts;   // where each heading's cells go
    bool settled = true;                    // false: some heading waits for the user (no rows read)
    bool code_page_936 = false;
    std::vector<PreviewRow> rows;
    std::size_t accepted = 0;
};

// Reads the list and checks it as a dry run of ImportList. Headings that wait for the user's word
// give a preview of the headings alone. Throws DataError as ImportList does.
ListPreview PreviewList(Register& records, ListBytes& bytes, const ListImportOptions& options);

}  // namespace sitora::data
