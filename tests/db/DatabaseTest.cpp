#include "tzsndmsg/db/Database.h"

#include "db/Internals.h"
#include "db/ValueForms.h"
#include "support/RowTexts.h"
#include "support/TestPrinters.h"
#include "tzsndmsg/db/RecordWriter.h"
#include "tzsndmsg/db/Recordset.h"
#include "tzsndmsg/db/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace tzsndmsg::db::test {
namespace {

// One fresh database per test: a SQLite file, or a schema of its own on the server named by
// TZSNDMSG_TEST_PG (dropped afterwards). Parameter: "sqlite" or "postgres".
class DbTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        QString error;
        if (isPostgres()) {
            const QString server = qEnvironmentVariable("TZSNDMSG_TEST_PG");
            if (server.isEmpty())
                GTEST_SKIP() << "TZSNDMSG_TEST_PG not set";
            m_schema = "dbt_" + QUuid::createUuid().toString(QUuid::Id128).left(16);
            auto admin = Database::open(server, &error);
            ASSERT_TRUE(admin) << error.toStdString();
            ASSERT_TRUE(admin->exec("CREATE SCHEMA " + m_schema, &error)) << error.toStdString();
            m_url = server + (server.contains(u'?') ? u'&' : u'?') + "schema=" + m_schema;
        } else {
            ASSERT_TRUE(m_dir.isValid());
            m_url = "sqlite://" + m_dir.path() + "/test.db";
        }
        m_db = Database::open(m_url, &error);
        ASSERT_TRUE(m_db) << error.toStdString();
    }

    void TearDown() override
    {
        m_db.reset();
        if (!m_schema.isEmpty()) {
            auto admin = Database::open(qEnvironmentVariable("TZSNDMSG_TEST_PG"));
            if (admin)
                admin->exec("DROP SCHEMA " + m_schema + " CASCADE");
        }
    }

    bool isPostgres() const { return QString::fromLatin1(GetParam()) == "postgres"; }

    // The key column's declaration, the domains and the declared type names per database.
    QString keyDecl() const
    {
        return isPostgres() ? "serial PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    }
    QString dateTimeDecl() const { return isPostgres() ? "timestamp" : "DATETIME"; }

    void createDomains()
    {
        if (!isPostgres())
            return;
        for (const char* d : {"datetext", "timetext", "longtext"})
            run(QString("CREATE DOMAIN %1 AS text").arg(QLatin1String(d)));
    }

    void run(const QString& statement, const QVariantList& params = {})
    {
        QString error;
        EXPECT_TRUE(m_db->exec(statement, params, &error))
            << error.toStdString() << "\n  in: " << statement.toStdString();
    }

    Recordset open(const QString& statement)
    {
        QString error;
        Recordset rs = m_db->query(m_db->dialect().adapt(statement), &error);
        EXPECT_TRUE(rs.isOpen()) << error.toStdString() << "\n  in: " << statement.toStdString();
        return rs;
    }

    // Each row of the statement as its columns' texts joined by '|', a NULL as "<null>".
    QStringList rows(const QString& statement)
    {
        Recordset rs = open(statement);
        return testing::rowTexts(rs);
    }

    QTemporaryDir m_dir;
    QString m_url;
    QString m_schema;
    std::shared_ptr<Database> m_db;
};

// A fresh database with the domains and the tables a suite works on, made before each test.
class TablesTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createDomains();
        createTables();
    }

    // The suite's tables and rows; a fatal failure here stops the test.
    virtual void createTables() = 0;
};

inline auto backendName(const ::testing::TestParamInfo<const char*>& info)
{
    return std::string(info.param);
}

#define TZ_DB_BACKENDS(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values("sqlite", "postgres"),             \
                             ::tzsndmsg::db::test::backendName)

TEST(ConnectionUrl, ParsesBothFormsAndRefusesOthers)
{
    auto sqlite = ConnectionUrl::parse("sqlite:///tmp/office%20one.db");
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->backend, Backend::Sqlite);
    EXPECT_EQ(sqlite->path, "/tmp/office one.db");

    auto pg = ConnectionUrl::parse("postgresql://anna:s%40cret@db.local:6543/office?schema=t_1");
    ASSERT_TRUE(pg);
    EXPECT_EQ(pg->backend, Backend::Postgres);
    EXPECT_EQ(QStringList({pg->user, pg->password, pg->host, pg->database, pg->schema}),
              QStringList({"anna", "s@cret", "db.local", "office", "t_1"}));
    EXPECT_EQ(pg->port, 6543);
    EXPECT_EQ(ConnectionUrl::parse("postgresql://u@h/db")->port, 5432);
    EXPECT_EQ(pg->libpqParameters(), QString());

    // libpq's TLS settings pass through, quoted; a file name with a quote stays one value.
    auto tls = ConnectionUrl::parse(
        "postgresql://u@h/db?sslmode=verify-full&sslrootcert=/etc/o'ffice/ca.crt"
        "&sslcert=/k/desk.crt&sslkey=/k/desk.key&sslcrl=/k/crl.pem");
    ASSERT_TRUE(tls);
    EXPECT_EQ(tls->libpqParameters(),
              QStringLiteral("sslmode='verify-full' sslrootcert='/etc/o\\'ffice/ca.crt' "
                             "sslcert='/k/desk.crt' sslkey='/k/desk.key' sslcrl='/k/crl.pem'"));
    EXPECT_EQ(tls->effectiveSslMode(), "verify-full");

    // A server and its standby: libpq tries each and keeps the one that takes writes.
    auto pair = ConnectionUrl::parse(
        "postgresql://clinic@alpha:5433,[::1],beta.local/office?target_session_attrs=read-write");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->hosts, QStringList({"alpha", "::1", "beta.local"}));
    EXPECT_EQ(pair->ports, QList<int>({5433, 5432, 5432}));
    EXPECT_EQ(QStringList({pair->host, pair->user, pair->database}),
              QStringList({"alpha", "clinic", "office"}));
    EXPECT_EQ(pair->hostList(), "alpha,::1,beta.local");
    EXPECT_EQ(pair->libpqParameters(), "port='5433,5432,5432' target_session_attrs='read-write'");
}

TEST(DatabaseOpen, UnreachableDamagedOrForeignDatabasesGiveAnErrorAndNoConnection)
{
    QTemporaryDir dir;
    QFile file(dir.path() + "/notes.db");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    const QStringList before = QSqlDatabase::connectionNames();
    const struct {
        QString url;
        const char* reason;
    } cases[] = {
        {"sqlite:///no/such/folder/x.db", ""},
        {"postgresql://postgres@127.0.0.1:1/postgres", ""},
        {"sqlite://" + file.fileName(), "not a database"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(Database::open(c.url, &error), nullptr) << c.url.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.url.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
}

// A SQLite file removed under an open connection: every write is refused, none goes into the
// removed file where it would be lost.
TEST(DatabaseOpen, AFileRemovedUnderTheConnectionTakesNoWrite)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/office.db";
    auto db = Database::open("sqlite://" + path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE T (id INTEGER PRIMARY KEY, x TEXT)"));
    ASSERT_TRUE(QFile::remove(path));
    QString error;
    EXPECT_FALSE(db->exec("INSERT INTO T (x) VALUES ('lost')", &error));
    EXPECT_TRUE(error.contains("is missing")) << error.toStdString();
    EXPECT_FALSE(db->transaction());
    qint64 id = 0;
    EXPECT_FALSE(writeRecord(*db, "T", "id", id, {"x"}, {"lost"}, &error));
}

class DatabaseTest : public DbTest {};

TEST_P(DatabaseTest, DeclaredTypesAreReadBackFromTheSchema)
{
    createDomains();
    run("CREATE TABLE TypTable (typID " + keyDecl() +
        ", a INTEGER, b SMALLINT, c BIGINT, d DOUBLE PRECISION, "
        "e REAL, f NUMERIC(10,2), g BOOLEAN, h TEXT, i VARCHAR(20), j CHAR(3), k LONGTEXT, l "
        "DATETEXT, "
        "m TIMETEXT, n " +
        dateTimeDecl() + ", o " + (isPostgres() ? "bytea" : "BLOB") + ", typLasMod TIMESTAMP(0))");
    // The type read back and the data-type code FieldValue sees for it.
    const struct {
        const char* column;
        ColumnType type;
        int code;
    } cases[] = {
        {"typID", ColumnType::Integer, 3},      {"A", ColumnType::Integer, 3},
        {"b", ColumnType::SmallInt, 2},         {"c", ColumnType::BigInt, 20},
        {"d", ColumnType::Double, 5},           {"e", ColumnType::Double, 5},
        {"f", ColumnType::Numeric, 131},        {"g", ColumnType::Boolean, 11},
        {"h", ColumnType::Text, 202},           {"i", ColumnType::Text, 202},
        {"j", ColumnType::Text, 202},           {"k", ColumnType::LongText, 203},
        {"l", ColumnType::DateText, 202},       {"m", ColumnType::TimeText, 202},
        {"n", ColumnType::DateTime, 7},         {"o", ColumnType::Binary, 205},
        {"typLasMod", ColumnType::DateTime, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const ColumnType type = m_db->columnType("typtable", c.column);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(tzsndmsg::db::adoTypeCode(type), c.code);
    }
    EXPECT_EQ(tzsndmsg::db::adoTypeCode(ColumnType::Unknown), 0);
    EXPECT_EQ(m_db->columnTypeByName("TypTable.typLasMod"), ColumnType::DateTime);
    EXPECT_EQ(m_db->columnTypeByName("TYPLASMOD"), ColumnType::DateTime);
    EXPECT_EQ(m_db->columnTypeByName("nothing"), ColumnType::Unknown);
    EXPECT_EQ(m_db->columns("TYPTABLE").size(), 17);
    EXPECT_TRUE(m_db->hasTable("TypTable"));
    EXPECT_FALSE(m_db->hasTable("Other"));

    // A table made after the first look is seen without being told.
    run("CREATE TABLE Other (otherDat DATETEXT)");
    EXPECT_TRUE(m_db->hasTable("other"));
    EXPECT_EQ(m_db->columnTypeByName("otherdat"), ColumnType::DateText);
}

TEST_P(DatabaseTest, TransactionsAndScriptsAreAllOrNothing)
{
    run("CREATE TABLE T (x INTEGER)");
    {
        Transaction t(*m_db);
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE(m_db->inTransaction());
        run("INSERT INTO T VALUES (1)");
    } // not committed: rolled back
    EXPECT_FALSE(m_db->inTransaction());
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM T").toLongLong(), 0);
    {
        Transaction t(*m_db);
        run("INSERT INTO T VALUES (2)");
        EXPECT_TRUE(t.commit());
    }
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM T").toLongLong(), 1);

    QString error;
    EXPECT_FALSE(
        m_db->execScript({"INSERT INTO T VALUES (3)", "INSERT INTO Missing VALUES (1)"}, &error));
    EXPECT_TRUE(error.contains("Missing", Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM T").toLongLong(), 1);
    EXPECT_FALSE(m_db->inTransaction());
}

TEST_P(DatabaseTest, StatementsWithAndWithoutBoundValues)
{
    run("CREATE TABLE T (x INTEGER, s VARCHAR(50))");
    // Without values nothing is taken for a placeholder, even inside a literal.
    run("INSERT INTO T VALUES (1, 'what? :name')");
    run("INSERT INTO T VALUES (?, ?)", {2, "O'Brien ?"});
    EXPECT_EQ(m_db->scalar("SELECT s FROM T WHERE x = 1").toString(), "what? :name");
    EXPECT_EQ(m_db->scalar("SELECT s FROM T WHERE x = ?", {2}).toString(), "O'Brien ?");
    EXPECT_FALSE(m_db->scalar("SELECT s FROM T WHERE x = 3").isValid());
    int affected = 0;
    QString error;
    ASSERT_TRUE(m_db->exec("UPDATE T SET x = x + 10", &error, &affected)) << error.toStdString();
    EXPECT_EQ(affected, 2);
    EXPECT_FALSE(m_db->exec("UPDATE Missing SET x = 1", &error));
    EXPECT_FALSE(error.isEmpty());
    Recordset rs = m_db->query("SELECT * FROM Missing", &error);
    EXPECT_FALSE(rs.isOpen());
}

TEST_P(DatabaseTest, EachConnectionIsItsOwnAndGoesAwayWithIt)
{
    const qsizetype before = QSqlDatabase::connectionNames().size();
    run("CREATE TABLE T (x INTEGER)");
    {
        QString error;
        auto second = Database::open(m_url, &error);
        ASSERT_TRUE(second) << error.toStdString();
        EXPECT_EQ(QSqlDatabase::connectionNames().size(), before + 1);
        EXPECT_NE(tzsndmsg::db::Internals::handle(*second).connectionName(),
                  tzsndmsg::db::Internals::handle(*m_db).connectionName());
        run("INSERT INTO T VALUES (5)");
        EXPECT_EQ(second->scalar("SELECT x FROM T").toLongLong(), 5); // sees the same database
    }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), before);
}

TZ_DB_BACKENDS(DatabaseTest);

TEST(DatabaseDamage, RowsThatStopAtADamagedPageAreAnErrorNamedAsDamage)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/damaged.db";
    const QString url = "sqlite://" + path;
    {
        auto db = Database::open(url);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE T (id INTEGER PRIMARY KEY, v TEXT)"));
        ASSERT_TRUE(db->transaction());
        for (int i = 0; i < 500; ++i)
            ASSERT_TRUE(
                db->exec("INSERT INTO T (v) VALUES (?)", {QString(100, QChar(u'a' + i % 26))}));
        ASSERT_TRUE(db->commit());
        ASSERT_TRUE(db->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // The last leaf page of the table: the first rows read well, then the damage.
    qint64 leaf = 0, pageSize = 0;
    {
        auto db = Database::open(url);
        leaf = db->scalar(QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'T' AND "
                                         "pagetype = 'leaf'"))
                   .toLongLong();
        pageSize = db->scalar("PRAGMA page_size").toLongLong();
    }
    ASSERT_GT(leaf, 2);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((leaf - 1) * pageSize));
        file.write(QByteArray(pageSize, char(0xA5)));
    }
    auto db = Database::open(url);
    ASSERT_TRUE(db);
    QString error;
    const Recordset rows = db->query("SELECT id, v FROM T ORDER BY id", &error);
    EXPECT_FALSE(rows.isOpen());
    EXPECT_TRUE(isDamageText(error)) << error.toStdString();
    EXPECT_TRUE(error.contains("run tzsndmsg check")) << error.toStdString();
}

TEST(SqlDialect, RewritesTheOlderDialectAndLeavesLiteralsAlone)
{
    const SqlDialect dialect(Backend::Sqlite);
    const struct {
        const char *given, *expected;
    } cases[] = {
        {"delete * from cmtable where cmID=5", "delete from cmtable where cmID=5"},
        {"DELETE   *\n FROM EVtable where EVLinID=5", "delete from EVtable where EVLinID=5"},
        {"Delete*From x", "delete from x"},
        {"Select hdocID as [ID], hdocDes as [Description] from t",
         "Select hdocID as \"ID\", hdocDes as \"Description\" from t"},
        {"Select a from ZELOWIN.DBO.paTable left join zelowin.dbo.patable.pid",
         "Select a from paTable left join patable.pid"},
        {"select otherdb.dbo.x.y from otherdb.Dbo.x", "select x.y from x"},
        {"select * from t where a='delete * from [x] zelowin.dbo.y'",
         "select * from t where a='delete * from [x] zelowin.dbo.y'"},
        {"select * from t where a='O''Brien [x]' and [b c]=1",
         "select * from t where a='O''Brien [x]' and \"b c\"=1"},
        {"select \"[x]\" from t", "select \"[x]\" from t"},
        // SQLite plans a right join over the whole left side; the same rows as a left join
        // start from the indexed table.
        {"((A LEFT JOIN B ON A.x = B.y) right JOIN C ON A.x = C.z) where q In (1,2) and r is Null",
         "(C LEFT JOIN (A LEFT JOIN B ON A.x = B.y) ON A.x = C.z) where q In (1,2) and r is Null"},
        {"select * from (A right JOIN C ON A.x = C.z)",
         "select * from (A right JOIN C ON A.x = C.z)"},
        {"select A.* from (A) right JOIN C ON A.x = 'a) right JOIN D ON y'",
         "select A.* from C LEFT JOIN (A) ON A.x = 'a) right JOIN D ON y'"},
        {"select 'unterminated", "select 'unterminated"},
        {"select [unterminated", "select [unterminated"},
    };
    for (const auto& c : cases) {
        const QString once = dialect.adapt(QString::fromUtf8(c.given));
        EXPECT_EQ(once, QString::fromUtf8(c.expected)) << c.given;
        EXPECT_EQ(dialect.adapt(once), once) << "not idempotent: " << c.given;
    }
}

TEST(SqlDialect, PostgreSqlKeepsRightJoinsAndQuoteDoublesQuotes)
{
    const QString statement =
        "select A.a from ((A LEFT JOIN B ON A.x = B.y) right JOIN C ON A.x = C.z)";
    EXPECT_EQ(SqlDialect(Backend::Postgres).adapt(statement), statement);
    EXPECT_EQ(SqlDialect::quote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(SqlDialect::quote(QString()), "''");
}

// The forms stored dates and times take when read, against Qt's own formatting.
TEST(ValueForms, DateAndTimeTextsReadAsTheListsShowThem)
{
    const QLocale c = QLocale::c();
    // Every day of a leap year and a century year, and the ends of the range the store holds.
    for (const QDate first :
         {QDate(2024, 1, 1), QDate(1900, 1, 1), QDate(9999, 12, 1), QDate(1, 1, 1)})
        for (QDate d = first; d.isValid() && d.year() == first.year(); d = d.addDays(1)) {
            const QString iso = d.toString(Qt::ISODate);
            const QString listed = detail::readForm(iso, false, ColumnType::DateText).toString();
            ASSERT_EQ(listed, c.toString(d, "MM/dd/yyyy")) << iso.toStdString();
            ASSERT_EQ(detail::dateOfListText(listed), d) << iso.toStdString();
        }
    for (int secs = 0; secs < 24 * 3600; secs += 37) {
        const QTime t = QTime(0, 0).addSecs(secs);
        const QString listed =
            detail::readForm(t.toString("HH:mm:ss"), false, ColumnType::TimeText).toString();
        ASSERT_EQ(listed, c.toString(t, "h:mm:ss AP")) << secs;
        ASSERT_EQ(detail::timeOfListText(listed), t) << secs;
    }
}

TEST(ValueForms, TypedDatesAndTimesSortAsQtReadsThem)
{
    // Texts stored as typed: read back exactly as Qt's own parser reads them.
    for (const char* text :
         {"1/5/2026", "12/7/26", "02/30/2026", "13/01/2026", "12-07-2026", "", "x"})
        EXPECT_EQ(detail::dateOfListText(text), QDate::fromString(text, "MM/dd/yyyy")) << text;
    for (const char* text : {"9:05 AM", "09:05:00 am", "13:00:00 PM", "0:10:00 AM", "12:00:00 XM",
                             "12:61:00 PM", "noon"})
        EXPECT_EQ(detail::timeOfListText(text), QLocale::c().toTime(text, "h:mm:ss AP")) << text;
}

TEST(ValueForms, TextsThatAreNotStoredDatesOrTimesStayAsTyped)
{
    const struct {
        ColumnType type;
        const char* text;
    } cases[] = {
        {ColumnType::DateText, "2026-02-30"}, {ColumnType::DateText, "2026-13-01"},
        {ColumnType::DateText, "2026/12/07"}, {ColumnType::DateText, "12/07/2026"},
        {ColumnType::DateText, "2026-1-7"},   {ColumnType::DateText, "20x6-12-07"},
        {ColumnType::DateText, "next week"},  {ColumnType::TimeText, "24:00:00"},
        {ColumnType::TimeText, "12:60:00"},   {ColumnType::TimeText, "9:05:00 AM"},
        {ColumnType::TimeText, "ab:cd:ef"},   {ColumnType::TimeText, "12:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detail::readForm(c.text, false, c.type).toString(), c.text) << c.text;
}

TEST(ValueForms, StoredDateTimesInTheFormsTheStoreWrites)
{
    const QDate day(2026, 12, 7);
    const struct {
        const char* text;
        QDateTime expected; // invalid: kept as text
    } cases[] = {
        {"2026-12-07", QDateTime(day, QTime(0, 0))},
        {"2026-12-07 14:05", QDateTime(day, QTime(14, 5))},
        {"2026-12-07 14:05:09", QDateTime(day, QTime(14, 5, 9))},
        {"2026-12-07T14:05:09", QDateTime(day, QTime(14, 5, 9))},
        {"2026-12-07T14:05:09.250", QDateTime(day, QTime(14, 5, 9, 250))},
        {"2026-12-07 14:05:09.250", QDateTime(day, QTime(14, 5, 9, 250))},
        {"2026-12-07T14:05", {}},
        {"2026-12-07 25:00:00", {}},
        {"2026-12-07x14:05:09", {}},
        {"2026-12-07 14:05:09Z", {}},
        {"2026-02-29 08:00:00", {}},
        {"12/07/2026", {}},
    };
    for (const auto& c : cases) {
        const QVariant v = detail::readForm(c.text, false, ColumnType::DateTime);
        if (c.expected.isValid()) {
            EXPECT_EQ(v.toDateTime(), c.expected) << c.text;
            EXPECT_EQ(v.toDateTime().timeSpec(), Qt::LocalTime) << c.text;
        } else {
            EXPECT_EQ(v.typeId(), QMetaType::QString) << c.text;
            EXPECT_EQ(v.toString(), c.text);
        }
    }
}

// Addresses that would make a stray file, quoting on servers with either rule for backslashes,
// writers that wait for each other, and a server that stops answering.
TEST(ConnectionUrl, RefusesWhatWouldMakeAnotherFileThanAskedFor)
{
    QTemporaryDir dir;
    const QString base = "sqlite://" + dir.path();
    const QString refused[] = {
        base + "/office.db%00.evil", // cut at the zero byte
        base + "/office.db?mode=ro", // an option SQLite addresses do not take
        base + "/office.db?busy_timeout=soon",
        base + "/%20office.db", // a name that starts with a blank
        base + "/office%20",    // or ends with one
        base + "/",             // a folder
        base + "/..",
        base + "/%FF%FE.db", // not UTF-8
        base + "/line%0Abreak.db",
        "postgresql://u@h/db?sslmod=require", // a misspelt option is not silently ignored
        "postgresql://u@h/db?statement_timeout=0",
        "",
        "office.db",
        "sqlite://relative.db",
        "mysql://u@h/db",
        "postgresql://u@h:5432/",
        "postgresql:///db",
        "postgresql://u@h/db?sslmode=maybe",
        "postgresql://u@h/db?sslrootcert=/a;sslmode=disable",
        "postgresql://u@h/db?sslkey=",
        "sqlite:///tmp/x.db?sslmode=require",
        "postgresql://u@a,,b/db",
        "postgresql://u@a,x@b/db",
        "postgresql://u@a,b/db?target_session_attrs=writable",
    };
    for (const QString& url : refused) {
        QString error;
        EXPECT_FALSE(ConnectionUrl::parse(url, &error)) << url.toStdString();
        EXPECT_TRUE(error.startsWith("Bad database address")) << error.toStdString();
        EXPECT_FALSE(error.contains('\n'));
        EXPECT_EQ(Database::open(url), nullptr) << url.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    const auto sqlite = ConnectionUrl::parse(base + "/an office.db?busy_timeout=1500");
    ASSERT_TRUE(sqlite);
    EXPECT_EQ(sqlite->path, dir.path() + "/an office.db");
    EXPECT_EQ(sqlite->busyTimeoutMs, 1500);
    EXPECT_EQ(ConnectionUrl::parse(base + "/x.db")->busyTimeoutMs, kDefaultBusyTimeoutMs);
    const auto pg =
        ConnectionUrl::parse("postgresql://u@h/db?schema=s&busy_timeout=200&statement_timeout=900");
    ASSERT_TRUE(pg);
    EXPECT_EQ(std::tuple(pg->schema, pg->busyTimeoutMs, pg->statementTimeoutMs),
              std::tuple(QString("s"), 200, 900));

    // Only the set-up of an office creates its file.
    QString error;
    EXPECT_EQ(Database::open(base + "/new.db", &error, OpenMode::ExistingFile), nullptr);
    EXPECT_TRUE(error.contains("no such file")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/new.db"));
}

// Texts a name or a login may hold, as the services quote them into a statement.
const QString kNastyTexts[] = {
    "O'Brien",   "back\\slash", "\\'); CREATE TABLE pwned (x int); --", "\\\\''\\",
    "tab\there", "line\nbreak", QString::fromUtf8("Zo\u00eb \u4e2d"),   "",
    "%_*?[]\"",
};

class Quoting : public DbTest {};

TEST_P(Quoting, EveryTextComesBackAsItWas)
{
    for (const QString& text : kNastyTexts) {
        QString error;
        const QVariant back = m_db->scalar("SELECT " + m_db->quote(text), {}, &error);
        EXPECT_EQ(back.toString(), text)
            << m_db->quote(text).toStdString() << ": " << error.toStdString();
    }
    EXPECT_EQ(m_db->quote(QString()), "''");
    EXPECT_FALSE(m_db->hasTable("pwned"));
}

// A server, database or role may turn standard_conforming_strings off; the connection turns it
// on again for itself, and the driver's escaping holds under either rule.
TEST_P(Quoting, HoldsWhereTheServerSaysBackslashesEscape)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    const QByteArray before = qgetenv("PGOPTIONS");
    qputenv("PGOPTIONS", "-c standard_conforming_strings=off");
    QString error;
    auto db = Database::open(m_url, &error);
    if (before.isNull())
        qunsetenv("PGOPTIONS");
    else
        qputenv("PGOPTIONS", before);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(db->scalar("SHOW standard_conforming_strings").toString(), "on");
    for (const QString& text : kNastyTexts)
        EXPECT_EQ(db->scalar("SELECT " + db->quote(text)).toString(), text);

    // A bare connection of the driver with the rule off: its own escaping doubles backslashes.
    const auto url = ConnectionUrl::parse(m_url);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QPSQL", "raw-off");
        raw.setHostName(url->host);
        raw.setPort(url->port);
        raw.setDatabaseName(url->database);
        raw.setUserName(url->user);
        raw.setConnectOptions("options='-c standard_conforming_strings=off'");
        ASSERT_TRUE(raw.open());
        QSqlQuery show(raw);
        ASSERT_TRUE(show.exec("SHOW standard_conforming_strings") && show.next());
        EXPECT_EQ(show.value(0).toString(), "off");
        for (const QString& text : kNastyTexts) {
            QSqlField field{QString(), QMetaType(QMetaType::QString)};
            field.setValue(text);
            QSqlQuery q(raw);
            ASSERT_TRUE(q.exec("SELECT " + raw.driver()->formatValue(field)) && q.next());
            EXPECT_EQ(q.value(0).toString(), text);
        }
    }
    QSqlDatabase::removeDatabase("raw-off");
}

TZ_DB_BACKENDS(Quoting);

class Waiting : public DbTest {};

// A write transaction that read before it wrote is not lost to a writer that came between: it
// holds the write lock from its start, and the other waits its turn.
TEST_P(Waiting, WritersTakeTurnsInsteadOfFailing)
{
    run("CREATE TABLE Turn (n INTEGER)");
    ASSERT_TRUE(m_db->transaction()) << m_db->lastError().toStdString();
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM Turn").toInt(), 0);
    bool otherOk = false;
    QString otherError;
    const QString url = m_url;
    std::thread other([&] {
        auto db = Database::open(url);
        otherOk = db && db->exec("INSERT INTO Turn (n) VALUES (2)", &otherError);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run("INSERT INTO Turn (n) VALUES (1)");
    EXPECT_TRUE(m_db->commit()) << m_db->lastError().toStdString();
    other.join();
    EXPECT_TRUE(otherOk) << otherError.toStdString();
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM Turn").toInt(), 2);
}

// When the wait is over, the failure says what happened and what to do.
TEST_P(Waiting, AnExhaustedWaitFailsClearly)
{
    run("CREATE TABLE Turn (n INTEGER)");
    ASSERT_TRUE(m_db->transaction());
    run(isPostgres() ? "LOCK TABLE Turn IN EXCLUSIVE MODE" : "INSERT INTO Turn (n) VALUES (1)");
    QString error;
    auto impatient =
        Database::open(m_url + (m_url.contains('?') ? "&" : "?") + "busy_timeout=200", &error);
    ASSERT_TRUE(impatient) << error.toStdString();
    const bool began = impatient->transaction();
    EXPECT_FALSE(began && impatient->exec("INSERT INTO Turn (n) VALUES (2)", &error));
    if (!began)
        error = impatient->lastError();
    EXPECT_TRUE(error.startsWith("the database is busy")) << error.toStdString();
    m_db->rollback();
}

// A server that stops answering mid-statement: the statement fails once its time is up, and
// does not wait for ever.
TEST_P(Waiting, AServerThatStopsAnsweringIsGivenUp)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    if (::geteuid() != 0)
        GTEST_SKIP() << "stopping a server process needs root";
    QString error;
    auto db = Database::open(m_url + "&statement_timeout=1000", &error);
    ASSERT_TRUE(db) << error.toStdString();
    // The server side ends a statement that runs too long by itself.
    EXPECT_FALSE(db->exec("SELECT pg_sleep(3)", &error));
    EXPECT_TRUE(error.contains("did not finish the statement within 1 second"))
        << error.toStdString();

    const pid_t backend = pid_t(db->scalar("SELECT pg_backend_pid()").toLongLong());
    ASSERT_GT(backend, 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{backend};
    ASSERT_EQ(::kill(backend, SIGSTOP), 0);
    EXPECT_FALSE(db->exec("SELECT 1", &error));
    EXPECT_TRUE(error.contains("did not answer within")) << error.toStdString();
    // The stopped session is given up; the server itself answers, so the next statement runs
    // on a new one.
    EXPECT_TRUE(db->exec("SELECT 1", &error)) << error.toStdString();
    EXPECT_NE(db->scalar("SELECT pg_backend_pid()").toLongLong(), qint64(backend));
}

// A session that went away is told by the statement that met it, not with a line of the
// driver's for every statement that follows; the next statement carries on with a new session.
TEST_P(Waiting, ALostConnectionIsToldByTheStatementsNotByTheDriver)
{
    if (!isPostgres())
        GTEST_SKIP() << "PostgreSQL only";
    const qint64 backend = m_db->scalar("SELECT pg_backend_pid()").toLongLong();
    auto other = Database::open(m_url);
    ASSERT_TRUE(other && other->scalar("SELECT pg_terminate_backend(?)", {backend}).toBool());
    static QStringList driverLines;
    driverLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { driverLines << text; });
    QString first, last;
    m_db->exec("SELECT 1", &first);
    for (int i = 0; i < 200; ++i)
        m_db->query("SELECT 1", &last);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(last, QString());
    EXPECT_NE(m_db->scalar("SELECT pg_backend_pid()").toLongLong(), backend);
    EXPECT_LE(driverLines.size(), 1) << driverLines.join('\n').toStdString();
}

TZ_DB_BACKENDS(Waiting);

class RecordWriterTest : public TablesTest {
protected:
    void createTables() override
    {
        run("CREATE TABLE MsgTable (msgID " + keyDecl() +
            ", msgDat DATETEXT, msgTim TIMETEXT, "
            "msgWho VARCHAR(50), msgDoc LONGTEXT, msgFla INTEGER, msgSno SMALLINT, msgAmt DOUBLE "
            "PRECISION, "
            "msgLasRea " +
            dateTimeDecl() + ")");
    }

    qint64 insert(const QStringList& names, const QStringList& texts)
    {
        qint64 key = 0;
        QString error;
        EXPECT_TRUE(writeRecord(*m_db, "MsgTable", "msgID", key, names, texts, &error))
            << error.toStdString();
        return key;
    }

    qint64 count() { return m_db->scalar("SELECT count(*) FROM MsgTable").toLongLong(); }
};

TEST_P(RecordWriterTest, ValueFormsRoundTrip)
{
    const struct {
        const char *column, *given;
        QVariant read; // invalid: NULL
    } cases[] = {
        {"msgDat", "12/06/2026", "12/06/2026"},
        {"msgDat", "12/6/26", "12/06/2026"},
        {"msgDat", "2026-12-06", "12/06/2026"},
        {"msgDat", "next week", "next week"},
        {"msgDat", "", ""},
        {"msgDat", "12:00:00 AM", "12/30/1899"},
        {"msgDat", "2:00 PM", "12/30/1899"},
        {"msgTim", "2:07 PM", "2:07:00 PM"},
        {"msgTim", "09:05 am", "9:05:00 AM"},
        {"msgTim", "12:00:00 AM", "12:00:00 AM"},
        {"msgTim", "soon", "soon"},
        {"msgTim", "12/06/2026 2:07 PM", "2:07:00 PM"},
        {"msgTim", "12/06/2026", "12/06/2026"},
        {"msgTim", "", ""},
        {"msgFla", "-1", qint64(-1)},
        {"msgFla", " 12 ", qint64(12)},
        {"msgFla", "True", qint64(-1)},
        {"msgFla", "false", qint64(0)},
        // Whole columns round half to even.
        {"msgFla", "12.5", qint64(12)},
        {"msgFla", "13.5", qint64(14)},
        {"msgFla", "-2.5", qint64(-2)},
        {"msgFla", "1,000", qint64(1000)},
        {"msgFla", "", QVariant()},
        {"msgSno", "7", qint64(7)},
        {"msgAmt", "2.25", 2.25},
        {"msgWho", "O'Brien", "O'Brien"},
        {"msgWho", "", ""},
        {"msgWho", "x'); DROP TABLE MsgTable; --", "x'); DROP TABLE MsgTable; --"},
        {"msgDoc", "line one\r\nline \"two\"", "line one\r\nline \"two\""},
        {"msgLasRea", "12/06/2026 2:07 PM", QDateTime(QDate(2026, 12, 6), QTime(14, 7))},
        {"msgLasRea", "", QVariant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- \"" + c.given + "\"");
        const QString column = c.column;
        const qint64 key = insert({column}, {QString::fromUtf8(c.given)});
        ASSERT_GT(key, 0);
        Recordset rs = open("SELECT * FROM MsgTable WHERE msgID = " + QString::number(key));
        ASSERT_EQ(rs.recordCount(), 1);
        // Numbers compare by value whatever their width; text stays text, NULL stays NULL.
        EXPECT_EQ(rs.value(column), c.read);
    }
    EXPECT_EQ(count(), qint64(std::size(cases)));

    // Dates and times are stored in a form that sorts.
    EXPECT_EQ(
        m_db->scalar("SELECT count(*) FROM MsgTable WHERE msgDat = '2026-12-06' AND msgTim IS NULL")
            .toLongLong(),
        3);
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM MsgTable WHERE msgTim = '14:07:00'").toLongLong(),
              2);
}

TEST_P(RecordWriterTest, BadInputIsRefusedAndNothingIsWritten)
{
    const qint64 existing = insert({"msgWho", "msgFla"}, {"ANNA", "5"});
    const struct {
        const char* what;
        qint64 key;
        QStringList names, texts;
        const char* mentions;
    } cases[] = {
        {"non-number insert", 0, {"msgWho", "msgFla"}, {"BOB", "abc"}, "abc"},
        {"non-number update", existing, {"msgWho", "msgFla"}, {"BOB", "12x"}, "msgFla"},
        {"two decimal points", 0, {"msgFla"}, {"1.2.3"}, "1.2.3"},
        {"too large", 0, {"msgSno"}, {"40000"}, "msgSno"},
        {"unknown column", 0, {"msgWho", "msgNope"}, {"BOB", "1"}, "msgNope"},
        {"missing row", existing + 100, {"msgWho"}, {"BOB"}, "MsgTable"},
        {"names and values differ", 0, {"msgWho", "msgFla"}, {"BOB"}, "MsgTable"},
        {"not a date-time", 0, {"msgLasRea"}, {"whenever"}, "whenever"},
    };
    for (const auto& c : cases) {
        qint64 key = c.key;
        QString error;
        EXPECT_FALSE(writeRecord(*m_db, "MsgTable", "msgID", key, c.names, c.texts, &error))
            << c.what;
        EXPECT_TRUE(error.contains(c.mentions, Qt::CaseInsensitive))
            << c.what << ": " << error.toStdString();
        EXPECT_EQ(key, c.key) << c.what;
    }
    qint64 key = 0;
    QString error;
    EXPECT_FALSE(writeRecord(*m_db, "NoTable", "id", key, {}, {}, &error));
    EXPECT_FALSE(writeRecord(*m_db, "MsgTable; DROP TABLE MsgTable", "msgID", key, {}, {}, &error));

    EXPECT_EQ(count(), 1);
    Recordset rs = open("SELECT * FROM MsgTable");
    EXPECT_EQ(rs.value("msgWho").toString(), "ANNA");
    EXPECT_EQ(rs.value("msgFla").toLongLong(), 5);
}

// The writer keeps its statements: they serve on after a refused write in a transaction, for
// each key in turn (an update keeps the key, whatever the names' case), after a column is added,
// and a second connection keeps its own.
TEST_P(RecordWriterTest, KeptStatementsServeAfterFailuresSchemaChangesAndOnOtherConnections)
{
    QList<qint64> keys;
    QString error;
    {
        Transaction t(*m_db);
        for (const char* who : {"ANNA", "BOB"})
            keys << insert({"msgWho", "msgFla"}, {who, "1"});
        qint64 key = 0;
        EXPECT_FALSE(writeRecord(*m_db, "MsgTable", "msgID", key, {"msgWho", "msgFla"},
                                 {"CARL", "x"}, &error));
        keys << insert({"msgWho", "msgFla"}, {"DAN", "1"});
        ASSERT_TRUE(t.commit());
    }
    for (qint64 key : keys) {
        const qint64 given = key;
        ASSERT_TRUE(writeRecord(*m_db, "msgtable", "MSGID", key, {"MSGFLA"}, {QString::number(key)},
                                &error))
            << error.toStdString();
        EXPECT_EQ(key, given);
    }
    EXPECT_EQ(rows("SELECT msgWho, msgFla - msgID FROM MsgTable ORDER BY msgID"),
              (QStringList{"ANNA|0", "BOB|0", "DAN|0"}));

    run("ALTER TABLE MsgTable ADD COLUMN msgNote integer");
    const qint64 noted = insert({"msgWho", "msgNote"}, {"EVE", " 41.6 "});
    EXPECT_EQ(m_db->scalar("SELECT msgNote FROM MsgTable WHERE msgID = ?", {noted}).toInt(), 42);

    auto other = Database::open(m_url, &error);
    ASSERT_TRUE(other) << error.toStdString();
    for (Database* on : {other.get(), m_db.get(), other.get()}) {
        qint64 key = 0;
        EXPECT_TRUE(writeRecord(*on, "MsgTable", "msgID", key, {"msgWho"}, {"FAY"}, &error))
            << error.toStdString();
    }
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM MsgTable WHERE msgWho = 'FAY'").toInt(), 3);
}

// Many rows in a few statements are stored as one row at a time stores them: the same values,
// the same stored forms, keys in the order given; a bad text anywhere writes nothing.
TEST_P(RecordWriterTest, ManyRowsAtOnceAreStoredAsOneAtATime)
{
    const QStringList names{"msgWho", "msgFla", "msgDat", "msgTim", "msgAmt", "msgSno"};
    const QList<QStringList> forms{
        {"ANNA", "0", "12/06/2026", "2:07 PM", "2.25", "7"},
        {"", "-1", "", "", "", ""},
        {"O'Brien", "True", "next week", "soon", "1,000", " 3 "},
        {"WS2", "12.5", "2026-12-06", "12:00:00 AM", "-0.5", "0"},
    };
    // The columns as stored, and on SQLite, which keeps a type per value, the types too.
    QStringList columns{"msgWho, msgFla, msgDat, msgTim, msgAmt, msgSno"};
    if (!isPostgres())
        columns << "typeof(msgWho), typeof(msgFla), typeof(msgDat), typeof(msgAmt), typeof(msgSno)";
    const auto stored = [this](const QString& selected, qint64 from, qint64 to) {
        return rows(
            QString("SELECT %1 FROM MsgTable WHERE msgID >= %2 AND msgID < %3 ORDER BY msgID")
                .arg(selected)
                .arg(from)
                .arg(to));
    };
    for (const int n : {1, 3, 64, 65, 150}) {
        SCOPED_TRACE(n);
        QList<QStringList> rows;
        for (int i = 0; i < n; ++i) {
            QStringList row = forms.at(i % forms.size());
            row[0] += QString::number(i); // each row its own, to see the order
            rows << row;
        }
        const qint64 firstOne =
            m_db->scalar("SELECT coalesce(max(msgID), 0) FROM MsgTable").toLongLong() + 1;
        for (const QStringList& row : rows)
            insert(names, row);
        const qint64 firstMany = m_db->scalar("SELECT max(msgID) FROM MsgTable").toLongLong() + 1;
        QString error;
        ASSERT_TRUE(insertRecords(*m_db, "MsgTable", "msgID", names, rows, &error))
            << error.toStdString();
        const qint64 end = m_db->scalar("SELECT max(msgID) FROM MsgTable").toLongLong() + 1;
        EXPECT_EQ(end - firstMany, n);
        for (const QString& c : columns)
            EXPECT_EQ(stored(c, firstMany, end), stored(c, firstOne, firstMany));
    }

    const qint64 before = count();
    QList<QStringList> bad(100, forms.first());
    bad[70][1] = "abc";
    QString error;
    EXPECT_FALSE(insertRecords(*m_db, "MsgTable", "msgID", names, bad, &error));
    EXPECT_TRUE(error.contains("abc")) << error.toStdString();
    EXPECT_FALSE(insertRecords(*m_db, "MsgTable", "msgID", names, {{"ANNA"}}, &error));
    EXPECT_FALSE(insertRecords(*m_db, "MsgTable", "msgID", {"msgNope"}, {{"x"}}, &error));
    EXPECT_EQ(count(), before);
    EXPECT_TRUE(insertRecords(*m_db, "MsgTable", "msgID", names, {}, &error));
}

// Number columns: a blank is NULL and no failure; other text that does not read as a number is
// refused with the column kind's reason, and nothing is reported for what is accepted. Also the
// forms the tables above have no column for.
TEST(ConvertText, NumberColumnsTakeBlanksAsNullAndRefuseOtherText)
{
    const struct {
        ColumnType type;
        const char* text;
        QVariant stored;    // invalid: NULL
        const char* reason; // nullptr: accepted
    } cases[] = {
        {ColumnType::Integer, " ", QVariant(), nullptr},
        {ColumnType::SmallInt, "", QVariant(), nullptr},
        {ColumnType::BigInt, " 2.5 ", qint64(2), nullptr},
        {ColumnType::Integer, "x1", QVariant(), "\"x1\" is not a number."},
        {ColumnType::SmallInt, "-32769", QVariant(), "-32769 is too large for the column."},
        {ColumnType::Double, "", QVariant(), nullptr},
        {ColumnType::Numeric, " 1.25 ", 1.25, nullptr},
        {ColumnType::Double, "false", 0.0, nullptr},
        {ColumnType::Numeric, "abc ", QVariant(), "\"abc \" is not a number."},
        {ColumnType::Boolean, "\t", QVariant(), nullptr},
        {ColumnType::Boolean, "0", false, nullptr},
        {ColumnType::Boolean, "-1", true, nullptr},
        {ColumnType::Boolean, "yes", QVariant(), "\"yes\" is neither True nor False."},
        {ColumnType::Boolean, "true", true, nullptr},
        {ColumnType::DateText, "12/06/2026 2:07 PM", "12/06/2026 2:07 PM", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" as type " + std::to_string(int(c.type)));
        bool ok = c.reason != nullptr; // the opposite of what should come back
        QString error = "untouched";
        EXPECT_EQ(convertText(c.text, c.type, &ok, &error), c.stored);
        EXPECT_EQ(ok, !c.reason);
        EXPECT_EQ(error, c.reason ? c.reason : "untouched");
        // Without a place for the outcome the refusal is still NULL.
        EXPECT_EQ(convertText(c.text, c.type), c.stored);
    }
}

TZ_DB_BACKENDS(RecordWriterTest);

class RecordsetTest : public TablesTest {
protected:
    void createTables() override
    {
        run("CREATE TABLE CMTable (cmID " + keyDecl() +
            ", cmDat DATETEXT, cmTim TIMETEXT, "
            "CMSubjec VARCHAR(50), cmPid INTEGER, cmDoc LONGTEXT, cmAmt DOUBLE PRECISION, "
            "BroChkLasReaDatTim " +
            dateTimeDecl() + ")");
        // Query order (by key) differs from date order: years and noon are crossed.
        const QList<QStringList> rows = {
            {"01/02/2026", "9:00 AM", "b", "2"},       // 1
            {"12/31/2025", "1:00 PM", "O'Brien", "1"}, // 2
            {"01/02/2026", "8:30 AM", "a", "3"},       // 3
            {"", "", "", ""},                          // 4: no date, no time
            {"12/31/2025", "11:45 AM", "c", "1"},      // 5
            {"01/02/2026", "9:00 AM", "B", "2"},       // 6: same date and time as 1
        };
        for (const QStringList& r : rows) {
            qint64 key = 0;
            QString error;
            ASSERT_TRUE(writeRecord(*m_db, "CMTable", "cmID", key,
                                    {"cmDat", "cmTim", "CMSubjec", "cmPid"}, r, &error))
                << error.toStdString();
        }
    }

    static QList<qint64> ids(Recordset rs)
    {
        QList<qint64> out;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.value("cmID").toLongLong();
        return out;
    }
};

TEST_P(RecordsetTest, SortsDatesAndTimesAsDatesAndTimesWithNullsFirst)
{
    Recordset rs = open("SELECT * FROM CMTable ORDER BY cmID");
    EXPECT_EQ(ids(rs), QList<qint64>({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(rs.setSort("CMDat, CMTim, CMID"));
    // No date first, then the dates of 2025, then 2026; ties in query order.
    EXPECT_EQ(ids(rs), QList<qint64>({4, 5, 2, 3, 1, 6}));
    ASSERT_TRUE(rs.setSort("cmDat DESC, cmTim, cmID DESC"));
    EXPECT_EQ(ids(rs), QList<qint64>({3, 6, 1, 5, 2, 4}));
    ASSERT_TRUE(rs.setSort("CMSubjec"));
    // "" first; then case-insensitive a, b/B (stable), c, O'Brien.
    EXPECT_EQ(ids(rs), QList<qint64>({4, 3, 1, 6, 5, 2}));
    run("UPDATE CMTable SET cmPid = NULL WHERE cmID = 3");
    ASSERT_TRUE(rs.requery());
    EXPECT_EQ(rs.sort(), "CMSubjec");
    ASSERT_TRUE(rs.setSort("cmPid, cmID"));
    EXPECT_EQ(ids(rs), QList<qint64>({3, 4, 2, 5, 1, 6}));
    EXPECT_FALSE(rs.setSort("NoSuchColumn"));
    ASSERT_TRUE(rs.setSort(QString()));
    EXPECT_EQ(ids(rs), QList<qint64>({1, 2, 3, 4, 5, 6}));
}

TEST_P(RecordsetTest, FindSearchesForwardFromTheCurrentRow)
{
    Recordset rs = open("SELECT * FROM CMTable ORDER BY cmID");
    EXPECT_TRUE(rs.find("cmPid=2"));
    EXPECT_EQ(rs.value("cmID").toLongLong(), 1);
    EXPECT_TRUE(rs.find("cmPid=2")); // the current row counts
    EXPECT_EQ(rs.value("cmID").toLongLong(), 1);
    rs.moveNext();
    EXPECT_TRUE(rs.find("CMPID = 2"));
    EXPECT_EQ(rs.value("cmID").toLongLong(), 6);
    rs.moveNext();
    EXPECT_FALSE(rs.find("cmPid=2"));
    EXPECT_TRUE(rs.eof());

    const struct {
        const char* criteria;
        qint64 id; // 0: not found
    } cases[] = {
        {"CMSubjec='O''Brien'", 2},
        {"cmsubjec = 'o''brien'", 2},
        {"CMSubjec LIKE 'O''B*'", 2},
        {"CMSubjec like '*rie*'", 2},
        {"cmDat='12/31/2025'", 2},
        {"cmTim='11:45:00 AM'", 5},
        {"cmPid>2", 3},
        {"cmPid<>2", 2},
        {"cmPid<=1", 2},
        {"cmPid>=3", 3},
        {"cmPid<1", 0},
        {"CMSubjec='nobody'", 0},
        {"cmPid=null", 4},
    };
    for (const auto& c : cases) {
        rs.moveFirst();
        SCOPED_TRACE(c.criteria);
        EXPECT_EQ(rs.find(c.criteria), c.id != 0);
        EXPECT_EQ(rs.eof() ? 0 : rs.value("cmID").toLongLong(), c.id);
    }
    EXPECT_THROW(rs.find("nocolumn=1"), FieldError);
}

TEST_P(RecordsetTest, SortKeepsTheRowClonesShareRowsButNotPosition)
{
    Recordset rs = open("SELECT * FROM CMTable ORDER BY cmID");
    ASSERT_TRUE(rs.setAbsolutePosition(2));
    const Recordset::Bookmark mark = rs.bookmark();
    ASSERT_TRUE(rs.setSort("CMDat, CMTim, CMID"));
    EXPECT_EQ(rs.value("cmID").toLongLong(), 2);
    EXPECT_EQ(rs.absolutePosition(), 3);
    EXPECT_FALSE(rs.setBookmark(99));
    EXPECT_FALSE(rs.setBookmark(-1));

    rs.moveLast();
    Recordset copy = rs.clone();
    EXPECT_EQ(copy.absolutePosition(), 1);
    EXPECT_EQ(copy.recordCount(), 6);
    EXPECT_EQ(copy.value("cmID").toLongLong(), 4);
    EXPECT_EQ(rs.value("cmID").toLongLong(), 6);
    ASSERT_TRUE(copy.setBookmark(mark)); // bookmarks survive sorting and work on clones
    EXPECT_EQ(copy.value("cmID").toLongLong(), 2);
    // Sorting the clone leaves the original's order alone.
    ASSERT_TRUE(copy.setSort("cmID DESC"));
    rs.moveFirst();
    EXPECT_EQ(rs.value("cmID").toLongLong(), 4);
    rs.close();
    EXPECT_EQ(copy.recordCount(), 6);
}

// A subset keeps the rows asked for in the set's order and sort; requery reads its own
// statement, not the set's.
TEST_P(RecordsetTest, SubsetKeepsOrderAndSortAndRequeriesItsOwnStatement)
{
    Recordset rs = open("SELECT * FROM CMTable ORDER BY cmID");
    ASSERT_TRUE(rs.setSort("CMDat, CMTim, CMID")); // 4, 5, 2, 3, 1, 6
    Recordset odd = rs.subset([](int position) { return position % 2 == 1; },
                              "SELECT * FROM CMTable WHERE cmPid = ?", {2});
    EXPECT_EQ(ids(odd), QList<qint64>({5, 3, 6}));
    EXPECT_EQ(odd.sort(), rs.sort());
    EXPECT_EQ(odd.absolutePosition(), 1);
    EXPECT_EQ(odd.value("CMSubjec").toString(), "c");
    EXPECT_EQ(rs.recordCount(), 6); // the set itself is left as it was
    ASSERT_TRUE(odd.setSort("cmID DESC"));
    EXPECT_EQ(ids(odd), QList<qint64>({6, 5, 3}));
    ASSERT_TRUE(odd.requery());
    EXPECT_EQ(odd.sort(), "cmID DESC");
    EXPECT_EQ(ids(odd), QList<qint64>({6, 1}));
    EXPECT_TRUE(rs.subset([](int) { return false; }, QString(), {}).isEmpty());
    EXPECT_FALSE(Recordset().subset([](int) { return true; }, QString(), {}).isOpen());
}

TEST_P(RecordsetTest, PositionsBofAndEof)
{
    Recordset rs = open("SELECT * FROM CMTable ORDER BY cmID");
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), 1);
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.absolutePosition(), Recordset::PosBOF);
    EXPECT_THROW(rs.value("cmID"), FieldError);
    EXPECT_EQ(rs.bookmark(), -1);
    rs.moveLast();
    EXPECT_EQ(rs.absolutePosition(), 6);
    rs.moveNext();
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.absolutePosition(), Recordset::PosEOF);
    rs.movePrevious();
    EXPECT_EQ(rs.absolutePosition(), 6);
    EXPECT_FALSE(rs.setAbsolutePosition(0));
    EXPECT_FALSE(rs.setAbsolutePosition(7));
    ASSERT_TRUE(rs.setAbsolutePosition(4));
    EXPECT_EQ(rs.value("cmID").toLongLong(), 4);

    Recordset none = open("SELECT * FROM CMTable WHERE cmID < 0");
    EXPECT_EQ(std::tuple(none.isOpen(), none.bof(), none.eof(), none.recordCount(),
                         none.absolutePosition()),
              std::tuple(true, true, true, 0, Recordset::PosUnknown));
    EXPECT_THROW(none.value("cmID"), FieldError);
    EXPECT_TRUE(none.hasField("cmid"));

    Recordset closed;
    EXPECT_TRUE(closed.eof());
    EXPECT_THROW(closed.value(0), FieldError);
}

TEST_P(RecordsetTest, ValuesNamesAndTypeCodes)
{
    run("UPDATE CMTable SET cmAmt = 2.5, BroChkLasReaDatTim = '2026-12-06 14:07:00' WHERE cmID = "
        "1");
    Recordset rs =
        open("SELECT CMTable.*, count(*) OVER () AS cnt, 'x' AS lit, 'later' AS CMSubjec FROM "
             "CMTable ORDER BY cmID");
    EXPECT_TRUE(rs.hasField("CMSUBJEC"));
    EXPECT_EQ(rs.fieldIndex("cmsubjec"), rs.fieldIndex("CMTable.CMSubjec"));
    EXPECT_EQ(rs.value("CMSubjec").toString(), "b"); // of a name twice, the first
    EXPECT_EQ(rs.fieldIndex("nope"), -1);
    EXPECT_THROW(rs.value("nope"), FieldError);
    EXPECT_THROW(rs.fieldType("nope"), FieldError);
    EXPECT_EQ(rs.value("cmDat").toString(), "01/02/2026");
    EXPECT_EQ(rs.value("cmTim").toString(), "9:00:00 AM");
    EXPECT_EQ(rs.value("BroChkLasReaDatTim").toDateTime(),
              QDateTime(QDate(2026, 12, 6), QTime(14, 7)));
    EXPECT_EQ(rs.value("cnt").toLongLong(), 6);
    EXPECT_EQ(rs.value("cnt").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(rs.value("cmPid").metaType().id(), QMetaType::LongLong);
    // Table columns carry their declared type; computed ones get their code from the value.
    const struct {
        const char* column;
        ColumnType type;
        int code;
    } cases[] = {
        {"cmID", ColumnType::Integer, 3},     {"cmTim", ColumnType::TimeText, 202},
        {"cmDoc", ColumnType::LongText, 203}, {"BroChkLasReaDatTim", ColumnType::DateTime, 7},
        {"cnt", ColumnType::Unknown, 3},      {"lit", ColumnType::Unknown, 202},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(rs.columnType(c.column), c.type);
        EXPECT_EQ(rs.fieldType(c.column), c.code);
    }
    rs.setAbsolutePosition(4);
    EXPECT_TRUE(rs.isNull("cmPid"));
    EXPECT_FALSE(rs.value("cmPid").isValid());
    EXPECT_FALSE(rs.isNull("cmDat")); // an empty text stays text
    EXPECT_TRUE(rs.isNull("cmDoc"));
}

TEST_P(RecordsetTest, ReadersNestAndConvertLikeRecordsets)
{
    QString error;
    Reader outer = m_db->read(
        "SELECT cmID, cmDat, cmTim FROM CMTable WHERE cmPid = ? ORDER BY cmID", {2}, &error);
    ASSERT_TRUE(outer.isValid()) << error.toStdString();
    EXPECT_THROW(outer.value("cmID"), FieldError);
    QList<qint64> seen;
    while (outer.next()) {
        seen << outer.value("CMID").toLongLong();
        EXPECT_EQ(outer.value("cmDat").toString(), "01/02/2026");
        EXPECT_EQ(outer.value("cmTim").toString(), "9:00:00 AM");
        // A lookup per row on the same connection must not lose the outer rows.
        Reader inner =
            m_db->read("SELECT CMSubjec FROM CMTable WHERE cmID = ?", {seen.last()}, &error);
        ASSERT_TRUE(inner.next()) << error.toStdString();
        EXPECT_FALSE(inner.isNull("CMSubjec"));
        EXPECT_EQ(m_db->scalar("SELECT count(*) FROM CMTable").toLongLong(), 6);
    }
    EXPECT_EQ(seen, QList<qint64>({1, 6}));
    EXPECT_THROW(outer.value("nope"), FieldError);

    Reader bad = m_db->read("SELECT * FROM NoSuchTable", &error);
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(bad.next());
}

TZ_DB_BACKENDS(RecordsetTest);

} // namespace
} // namespace tzsndmsg::db::test
