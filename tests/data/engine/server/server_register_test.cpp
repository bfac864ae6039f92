// A register shared on a server: what only a server register does, and the races between
// operators. Skipped where no test server runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <atomic>
#include <thread>
#include <vector>

#include "data/compaction.h"
#include "data/register_place.h"
#include "data/data_error.h"
#include "data/import/list_import.h"
#include "data/record_entry.h"
#include "data/engine/sqlite/sqlite_schema.h"
#include "data/engine/server/server_connection.h"
#include "data/engine/server/server_register.h"
#include "data/catalogue/statements.h"
#include "protect/register_key.h"
#include "support/register_fixture.h"
#include "support/test_server.h"

namespace sitora::test {
namespace {

// These tests are about the insert: any register key seals their accounts.
const protect::SecretBytes& TestKey() {
    static const protect::SecretBytes key = protect::NewRegisterKey();
    return key;
}

using data::TDataModule1;

class ServerRegister : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ServerDatabaseUri("postgres")) GTEST_SKIP() << "the test server is not running";
        data::CreateStarterDatabase(folder_ / "db.mdb");
        MoveRegisterToServer(folder_.path());
    }
    std::string Uri() const { return *data::ServerUriOf(folder_.path()); }

    TempFolder folder_;
};

data::RecordEntry Entry(const std::string& number, const std::string& address) {
    data::RecordEntry entry;
    for (const auto& [column, value] : SampleRecord(number, address)) entry[column] = value;
    return entry;
}

TEST_F(ServerRegister, OperatorsAddingOneSiteAtOnceGetOneRecordAndTheAddWindowsRefusal) {
    constexpr int kOperators = 8;
    std::atomic<int> added{0}, refused{0}, other{0};
    std::vector<std::thread> operators;
    for (int i = 0; i < kOperators; ++i)
        operators.emplace_back([&, i] {
            TDataModule1 module;
            module.SetUpConnection(folder_.ProgramFolder());
            // Each checked before the others wrote: only the server's index stands between them.
            try {
                data::InsertRecord(module.ADOQuery2, Entry("10000" + std::to_string(i), i % 2 ? "Same.com" : "same.com"),
                                   TestKey());
                ++added;
            } catch (const data::DuplicateValue& duplicate) {
                duplicate.Column() == "web_address" ? ++refused : ++other;
            } catch (...) {
                ++other;
            }
        });
    for (auto& thread : operators) thread.join();
    EXPECT_EQ(added, 1);
    EXPECT_EQ(refused, kOperators - 1);
    EXPECT_EQ(other, 0);
}

TEST_F(ServerRegister, ASaveOfARecordAnotherOperatorDeletedChangesNoRow) {
    TDataModule1 deleting, saving;
    deleting.SetUpConnection(folder_.ProgramFolder());
    saving.SetUpConnection(folder_.ProgramFolder());
    data::InsertRecord(saving.ADOQuery2, Entry("100001", "a.com"), TestKey());
    deleting.ADOQuery1.Open();
    deleting.ADOQuery1.Delete();
    auto& save = saving.ADOQuery4;
    save.SetSQL(data::sql::kUpdateRemark);
    save.SetParameter("web_remark", "x");
    save.SetParameter("web_address", "a.com");
    EXPECT_EQ(save.ExecSQL(), 0);
}

TEST_F(ServerRegister, ALostConnectionFailsOneCommandAndTheNextReconnects) {
    TDataModule1 module;
    module.SetUpConnection(folder_.ProgramFolder());
    module.ADOQuery1.Open();
    data::ServerConnection(Uri()).Run(
        "select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() and "
        "pid <> pg_backend_pid()");
    EXPECT_THROW(data::InsertRecord(module.ADOQuery2, Entry("100001", "a.com"), TestKey()), data::DataError);
    data::InsertRecord(module.ADOQuery2, Entry("100001", "a.com"), TestKey());
    module.ADOQuery1.Open();
    EXPECT_EQ(module.ADOQuery1.RecordCount(), 1);
}

TEST_F(ServerRegister, AServerDyingUnderABatchOrStoppingToAnswerEndsTheCommandWithOneLine) {
    data::ServerConnection server(Uri());
    // The import's batch is under way when the server's session dies: the rollback returns.
    server.BeginTransaction();
    server.BeginBatch();
    server.Execute("insert into t_webinfo(web_id) values($1::text)", {{"100001", data::ValueKind::kText}});
    data::ServerConnection(Uri()).Run(
        "select pg_terminate_backend(pid) from pg_stat_activity where datname = current_database() and "
        "pid <> pg_backend_pid()");
    server.RollbackTransaction();
    EXPECT_EQ(server.Value("select count(*) from t_webinfo"), "0");

    // A session that answers nothing at all fails the command within the answer timeout.
    const std::string backend = *server.Value("select pg_backend_pid()");
    ASSERT_EQ(kill(std::stoi(backend), SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(server.Value("select 1"), data::DataError);
    kill(std::stoi(backend), SIGCONT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    EXPECT_EQ(server.Value("select 1"), "1");

    try {
        server.Run("select * from t_webinfo where");
        ADD_FAILURE();
    } catch (const data::DataError& error) {
        EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos) << error.what();
    }
}

TEST_F(ServerRegister, ACompactionTheServerSkipsIsNoSuccess) {
    data::ServerConnection admin(Uri());
    admin.Run("DO $$ BEGIN CREATE ROLE visitor LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$");
    admin.Run("GRANT ALL ON t_webinfo, t_set TO visitor");
    std::string visitor = Uri();
    visitor.replace(visitor.find("user=sitora"), 11, "user=visitor");
    WriteFile(folder_ / data::kServerConfigFile, visitor + "\n");
    EXPECT_FALSE(data::CompactDatabase(folder_.path()));
}

TEST_F(ServerRegister, NewRegistersGoOnlyIntoAnEmptyDatabaseAndCopiesAreExactOrNothing) {
    // A database that holds a register already is left as it is.
    EXPECT_THROW(data::CreateServerRegister(Uri(), std::nullopt), data::DataError);
    // A db.mdb whose address stands twice cannot be shared: nothing is created.
    TempFolder local;
    data::CreateStarterDatabase(local / "db.mdb");
    TDataModule1 module;
    module.SetUpConnection(local.ProgramFolder());
    data::InsertRecord(module.ADOQuery2, Entry("100001", "a.com"), TestKey());
    data::InsertRecord(module.ADOQuery2, Entry("100002", "A.com"), TestKey());
    const std::string empty = FreshServerDatabase();
    EXPECT_THROW(data::CreateServerRegister(empty, local / "db.mdb"), data::DataError);
    EXPECT_EQ(data::ServerConnection(empty).Value("select to_regclass('t_webinfo') is null"), "t");
}

TEST_F(ServerRegister, LookUpsUseTheUniqueIndexAndCompactionVacuumsInPlace) {
    data::ServerConnection server(Uri());
    auto plan = server.Select("explain select id from t_webinfo where lower(web_address collate \"C\")="
                              "lower('a.com' collate \"C\")",
                              {}, false, 0);
    std::string text;
    for (int r = 0; r < plan->RowCount(); ++r) text += data::AsString(plan->Value(r, 0));
    EXPECT_NE(text.find("u_webinfo_web_address"), std::string::npos) << text;
    const std::string before = ReadFile(folder_ / "db.mdb");
    EXPECT_TRUE(data::CompactDatabase(folder_.path()));
    EXPECT_EQ(ReadFile(folder_ / "db.mdb"), before);
    EXPECT_FALSE(std::filesystem::exists(folder_ / data::kBackupFile));
}

TEST_F(ServerRegister, AnImportTheServerRefusesHalfwayLeavesNothingAndTheNextGoesIn) {
    std::string rows = "web_id,web_address,web_name,web_time,web_endtime,web_domaintime,web_enddomaintime\n";
    for (int i = 0; i < 1200; ++i)
        rows += std::to_string(100000 + i) + ",s" + std::to_string(i) + ".com," + (i == 900 ? "bad" : "ok") +
                ",2010-1-1,2011-1-1,2010-1-1,2011-1-1\n";
    data::ServerConnection(Uri()).Run("ALTER TABLE t_webinfo ADD CONSTRAINT no_bad CHECK (web_name <> 'bad')");
    data::Register records;
    records.Open(folder_.ProgramFolder());
    TDataModule1& module = records.Module();
    EXPECT_THROW(data::ImportList(records, rows, "key", {}), data::DataError);
    module.ADOQuery1.Open();
    EXPECT_EQ(module.ADOQuery1.RecordCount(), 0);
    data::ServerConnection(Uri()).Run("ALTER TABLE t_webinfo DROP CONSTRAINT no_bad");
    EXPECT_EQ(data::ImportList(records, rows, "key", {}).accepted, 1200u);
    module.ADOQuery1.Open();
    EXPECT_EQ(module.ADOQuery1.RecordCount(), 1200);
}

// A register made before t_key existed: first connections storing a key at the same moment make
// the table once (two plain CREATEs collide in the server's catalogue), and one key is stored.
TEST_F(ServerRegister, FirstConnectionsStoringAKeyAtOnceMakeItsTableOnce) {
    data::ServerConnection(Uri()).Run("DROP TABLE t_key");
    constexpr int kConnections = 6;
    std::atomic<bool> go{false};
    std::atomic<int> stored{0}, failed{0};
    std::vector<std::thread> connections;
    for (int i = 0; i < kConnections; ++i)
        connections.emplace_back([&, i] {
            try {
                data::ServerConnection server(Uri());
                while (!go) std::this_thread::yield();
                if (data::StoreServerWrappedKey(server, "key " + std::to_string(i), false)) ++stored;
            } catch (const std::exception& error) {
                ++failed;
                ADD_FAILURE() << error.what();
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    go = true;
    for (auto& connection : connections) connection.join();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(failed, 0);
}

// libpq's own warning about a password file others can read would add a second line to the one
// line of a failure: it is named in that line instead.
TEST(ServerConfig, APasswordFileOthersCanReadIsNamedInTheOneLineOfTheFailure) {
    TempFolder folder;
    WriteFile(folder / "pgpass", "*:*:*:*:secret\n");
    chmod((folder / "pgpass").c_str(), 0644);
    setenv("PGPASSFILE", (folder / "pgpass").c_str(), 1);
    fflush(stderr);
    const int saved = dup(2);
    const FILE* unused = freopen((folder / "stderr").c_str(), "w", stderr);
    (void)unused;
    std::string message;
    try {
        data::ServerConnection("postgresql://ops@/sitora?host=" + folder.path().string());
    } catch (const data::DataError& error) {
        message = error.what();
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    unsetenv("PGPASSFILE");
    EXPECT_EQ(ReadFile(folder / "stderr"), "");
    EXPECT_NE(message.find("pgpass was not read: others can read it"), std::string::npos) << message;
}

TEST(ServerConfig, AConnectionUriIsTakenOnlyWithoutAPassword) {
    TempFolder folder;
    EXPECT_EQ(data::ServerUriOf(folder.path()), std::nullopt);
    WriteFile(folder / data::kServerConfigFile,
              "# the team's register\n  postgresql://ops@db.example/sitora  # shared with the team\n");
    EXPECT_EQ(data::ServerUriOf(folder.path()), "postgresql://ops@db.example/sitora");
    for (const char* refused : {"postgresql://ops:secret@db.example/sitora\n",
                                "postgresql://db.example/sitora?password=secret\n", "host=db.example\n", ""}) {
        WriteFile(folder / data::kServerConfigFile, refused);
        EXPECT_THROW(data::ServerUriOf(folder.path()), data::DataError) << refused;
    }
    WriteFile(folder / data::kServerConfigFile, "\xEF\xBB\xBFpostgresql://ops@db.example/sitora\n");
    EXPECT_EQ(data::ServerUriOf(folder.path()), "postgresql://ops@db.example/sitora");
    // Nothing but a regular file is read, and no more of it than a URI needs.
    std::filesystem::remove(folder / data::kServerConfigFile);
    std::filesystem::create_symlink("/dev/zero", folder / data::kServerConfigFile);
    EXPECT_THROW(data::ServerUriOf(folder.path()), data::DataError);
    std::filesystem::remove(folder / data::kServerConfigFile);
    ASSERT_EQ(mkfifo((folder / data::kServerConfigFile).c_str(), 0600), 0);
    EXPECT_THROW(data::ServerUriOf(folder.path()), data::DataError);
}

}  // namespace
}  // namespace sitora::test
