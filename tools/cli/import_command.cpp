// import: records from a CSV or text list, each checked as the add window checks an entry.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "data/data_error.h"
#include "data/import/list_file.h"
#include "data/import/list_import.h"
#include "data/import/list_source.h"
#include "base/files/file_ops.h"
#include "base/files/private_folder.h"
#include "commands.h"
#include "base/text/byte_strings.h"
#include "options.h"
#include "protect/data_key.h"
#include "register_access.h"
#include "translation.h"

namespace sitora::cli {
namespace {

std::string DataKey(const std::string& folder) {
    try {
        return protect::LoadDataKey(folder, files::PrivateFolder()).value_or("");
    } catch (const std::exception& error) {
        throw CommandError(DataKeyFailure(error));
    }
}

// A new file only: a template never replaces anything.
int WriteTemplate(const std::string& path) {
    const int fd = files::OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) throw CommandError(Fill(Tr("cannot create %s: %s"), {path, std::strerror(errno)}));
    const bool written = files::WriteAll(fd, data::ListTemplate());
    if (close(fd) != 0 || !written) {
        files::RemoveFile(path);
        throw CommandError(Fill(Tr("cannot create %s: %s"), {path, std::strerror(errno)}));
    }
    std::cout << Fill(Tr("template written to %s\n"), {path});
    return 0;
}

// Every heading that waits for --map or --ignore, at once, each ambiguous one with the columns
// it may mean.
std::string UnsettledText(const data::ListFileError& fault) {
    std::string headings;
    for (const data::HeadingVerdict& verdict : fault.Headings()) {
        if (verdict.Settled()) continue;
        std::string columns;
        for (const std::string& column : verdict.candidates) columns += (columns.empty() ? "" : Tr(", ")) + column;
        headings += "\n  \"" + verdict.heading + "\" " +
                    (columns.empty() ? std::string(Tr("names no column"))
                                     : Fill(Tr("may mean %s"), {columns}));
    }
    return Fill(Tr("line %s: say where these headings go, with --map 'HEADING=COLUMN' or --ignore HEADING:%s"),
                {std::to_string(fault.Line()), headings});
}

// A list that cannot be read, in the user's language: the reader reports its fault as a value
// with both wordings.
std::string FaultText(const data::DataError& error) {
    const auto* list_fault = dynamic_cast<const data::ListFileError*>(&error);
    if (list_fault && list_fault->Fault() == data::ListFault::kUnsettledHeadings) return UnsettledText(*list_fault);
    return list_fault && ReadsChinese() ? data::ListFaultText(*list_fault) : std::string(error.what());
}

// --map 'HEADING=COLUMN' and --ignore HEADING, as the reader takes the user's word.
data::HeadingChoices HeadingChoicesOf(const Options& options) {
    data::HeadingChoices choices;
    for (const std::string& mapping : options.Values("--map")) {
        const auto equals = mapping.rfind('=');
        const auto column = equals == std::string::npos ? std::nullopt : data::ColumnForName(mapping.substr(equals + 1));
        if (!column) throw UsageError(Fill(Tr("--map wants HEADING=COLUMN with a column of the register, not %s"), {mapping}));
        choices[std::string(text::TrimBlanks(mapping.substr(0, equals)))] = std::string(*column);
    }
    for (const std::string& heading : options.Values("--ignore")) choices[std::string(text::TrimBlanks(heading))] = "";
    return choices;
}

// The date columns as the import's refusals name them.
std::string DateCaption(const std::string& column) {
    if (column == "web_time") return Tr("space purchase date");
    if (column == "web_endtime") return Tr("space expiry date");
    if (column == "web_domaintime") return Tr("domain application date");
    return Tr("domain expiry date");
}

// Why a row is refused, in the user's words.
std::string RefusalText(const data::RowRefusal& refusal) {
    using Kind = data::RowRefusal::Kind;
    const std::string line = std::to_string(refusal.same_as_line);
    switch (refusal.kind) {
    case Kind::kNumberTooShort: return Tr("the number is empty or shorter than 6 bytes");
    case Kind::kAddressExists:
        return refusal.same_as_line ? Fill(Tr("the address is that of line %s"), {line})
                                    : Fill(Tr("the register holds the address %s already"), {refusal.value});
    case Kind::kNumberExists:
        return refusal.same_as_line ? Fill(Tr("the number is that of line %s"), {line})
                                    : Fill(Tr("the register holds the number %s already"), {refusal.value});
    case Kind::kBadDate: return Fill(Tr("no valid date: %s \"%s\""), {DateCaption(refusal.column), refusal.value});
    case Kind::kShortYear:
        return Fill(Tr("no valid date: %s \"%s\" (write the year with four digits)"), {DateCaption(refusal.column), refusal.value});
    case Kind::kNoDates: return Tr("all four dates are blank: a space's or a domain's run-out date is needed");
    case Kind::kNoRunOutDate: return Fill(Tr("the %s is blank while the same item's purchase date is given"), {DateCaption(refusal.column)});
    case Kind::kSpaceDatesOutOfOrder: return Tr("the space runs out before it was bought");
    case Kind::kDomainDatesOutOfOrder: return Tr("the domain runs out before it was applied for");
    case Kind::kSurplusCells: return Tr("more cells than headings");
    case Kind::kOversizedCell: return Tr("a cell is too long");
    case Kind::kNulInCell: return Tr("a cell holds a NUL character");
    case Kind::kDigitsLost:
        return Fill(Tr("the number %s has more than 15 significant digits: the file no longer holds the digits typed "
                       "(format the column as text and type them again)"),
                    {refusal.value});
    }
    return {};
}

// "2–301, 305" and at most `shown` runs, then "…": the lines of a group.
std::string LinesText(const std::vector<std::size_t>& lines, std::size_t shown = 5) {
    std::string runs_text;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < lines.size();) {
        std::size_t end = i;
        while (end + 1 < lines.size() && lines[end + 1] == lines[end] + 1) ++end;
        if (runs == shown) {
            runs_text += Tr(", …");
            break;
        }
        runs_text += (runs ? Tr(", ") : "") + std::to_string(lines[i]) + (end > i ? "–" + std::to_string(lines[end]) : "");
        ++runs;
        i = end + 1;
    }
    return Fill(Tr("lines %s (%s in all)"), {runs_text, std::to_string(lines.size())});
}

}  // namespace

int Import(const Arguments& args) {
    const Options options(args, {"--folder", "--template", "--map", "--ignore"}, {"--password-stdin", "--dry-run", "--skip-refused"});
    const data::HeadingChoices headings = HeadingChoicesOf(options);
    if (const auto template_path = options.Value("--template")) {
        if (!options.Positional().empty()) throw UsageError(Tr("import --template takes no list file"));
        return WriteTemplate(*template_path);
    }
    if (options.Positional().size() != 1) throw UsageError(Tr("import takes one list file"));
    const std::string& path = options.Positional()[0];
    // Read as a stream, twice (the encoding, then the rows): any size takes little memory. A
    // spreadsheet (.xls) is read whole and becomes the text of a list first.
    std::optional<data::ListSource> source;
    try {
        source.emplace(path);
    } catch (const data::DataError& error) {
        throw CommandError(Fill(Tr("%s: %s; nothing written"), {path, FaultText(error)}));
    }
    const auto workspace = OpenWorkspace(options);
    data::ListImportResult result;
    try {
        result = data::ImportList(workspace->Records(), source->Bytes(), DataKey(workspace->ProgramFolder()),
                                  {.dry_run = options.Flag("--dry-run"),
                                   .skip_refused = options.Flag("--skip-refused"),
                                   .headings = headings});
    } catch (const data::DataError& error) {
        throw CommandError(Fill(Tr("%s: %s; nothing written"), {path, FaultText(error)}));
    }
    // A reason that many lines share is told once, with its count and lines.
    for (const data::RefusalGroup& group : data::GroupRefusals(result.refused)) {
        if (group.lines.size() <= 3) {
            for (const std::size_t line : group.lines)
                std::cerr << path << ":" << line << ": " << RefusalText(group.refusal) << "\n";
        } else {
            std::cerr << Fill(Tr("%s: %s: %s"), {path, LinesText(group.lines), RefusalText(group.refusal)}) << "\n";
        }
    }
    const std::size_t refused = result.refused.size();
    const std::string accepted_count = std::to_string(result.accepted), refused_count = std::to_string(refused);
    if (options.Flag("--dry-run"))
        std::cout << Fill(Tr("%s record(s) would be added, %s refused; nothing written\n"), {accepted_count, refused_count});
    else if (refused > 0 && !options.Flag("--skip-refused"))
        std::cout << Fill(Tr("%s row(s) refused; nothing written (--skip-refused adds the other %s)\n"),
                          {refused_count, accepted_count});
    else
        std::cout << Fill(Tr("%s record(s) added, %s refused\n"), {accepted_count, refused_count});
    if (refused == 0) return 0;
    return options.Flag("--skip-refused") ? 1 : 2;
}

}  // namespace sitora::cli
