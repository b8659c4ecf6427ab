#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <tzsndmsg/db/SqlDialect.h>

class QSqlQuery;

// The office database as the component and its host reach it: a connection, its SQL adapter and
// its recordsets. A host that implements HostServices itself opens its connections here and
// hands them over.
//
// Threads: a connection (and every Recordset and Reader read from it) belongs to the thread that
// opened it, as Qt Sql's connections do; open one per thread. Nothing here shows a window or a
// message box; failures return false, a null pointer or a closed set, with the database's reason
// in *error when error is not null.
namespace tzsndmsg::db {

class Recordset;
class Reader;
struct Internals; // the database layer's own (src/db/Internals.h)

enum class Backend { Sqlite, Postgres };

// How long a statement waits for another workstation's write (SQLite's busy wait, PostgreSQL's
// lock wait) before it fails with "the database is busy", and how long a PostgreSQL statement
// may run before the server, or failing that this side, ends it.
constexpr int kDefaultBusyTimeoutMs = 30000;
constexpr int kDefaultStatementTimeoutMs = 60000;

// sqlite:///abs/path.db[?busy_timeout=ms]  or
// postgresql://user[:password]@host:port/dbname[?schema=name&busy_timeout=ms&statement_timeout=ms]
//   with libpq's TLS settings passed through: sslmode (disable, allow, prefer, require, verify-ca,
//   verify-full), sslrootcert, sslcert, sslkey, sslcrl (files). Unset ones are libpq's own
//   (PGSSLMODE and the other PGSSL variables, then its defaults).
// postgresql://user@host1:port1,host2:port2/dbname?target_session_attrs=read-write
//   names a server and its standby: libpq tries them in turn and keeps the one that takes writes.
// parse: none, with the reason, for an address of neither form. Any thread.
struct ConnectionUrl {
    Backend backend = Backend::Sqlite;
    QString path; // SQLite file
    QString user, password, host, database, schema;
    int port = 5432;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    int statementTimeoutMs = kDefaultStatementTimeoutMs;   // PostgreSQL only
    QString sslMode, sslRootCert, sslCert, sslKey, sslCrl; // PostgreSQL only; empty: unset
    // Every server of the address in order (host and port are the first); one for most offices.
    QStringList hosts;
    QList<int> ports;
    QString targetSessionAttrs; // PostgreSQL only; empty: libpq's default ("any")
    static std::optional<ConnectionUrl> parse(const QString& url, QString* error = nullptr);
    // The servers as libpq's host parameter ("a,b"), and what else goes to libpq beside the
    // host, user and database: the ports of a list of servers, target_session_attrs and the TLS
    // settings ("sslmode='verify-full' ..."), or empty.
    QString hostList() const;
    QString libpqParameters() const;
    // The mode libpq uses: the address's, else PGSSLMODE, else "prefer".
    QString effectiveSslMode() const;
};

// Whether opening a SQLite address may create its file (only the set-up of an office does).
enum class OpenMode { CreateFile, ExistingFile };

// Logical column types. The store declares them in the DDL (SQLite: the declared type name;
// PostgreSQL: a domain of that name) and the database layer reads them back, so the record
// writer converts by the column's declared type and readers know a date held as text.
enum class ColumnType {
    Unknown,
    Integer, // 32-bit
    SmallInt,
    BigInt,
    Double,
    Numeric,
    Boolean,
    Text,     // short text
    LongText, // memo
    DateText, // a date kept as text: ISO yyyy-MM-dd when it is a date, else as given
    TimeText, // a time kept as text: ISO HH:mm:ss when it is a time, else as given
    DateTime, // a date and time: ISO yyyy-MM-dd HH:mm:ss
    Binary,
};

// One open connection. Statements given to it are already in its dialect (the services'
// adapter has run); values always travel as bound parameters.
class Database : public std::enable_shared_from_this<Database> {
public:
    // Connects to the database at the address (see ConnectionUrl). SQLite connections run in
    // write-ahead-log mode and wait up to the busy timeout (30 s unless the address says
    // otherwise) for another writer; with ExistingFile a missing SQLite file is refused rather
    // than made; a SQLite file this process may not write, or in a folder it may not write, is
    // opened read-only (without a writable folder and no writer's log beside it, as a file that
    // does not change). PostgreSQL connections run with standard_conforming_strings on. Null with
    // the reason when the address is bad, the driver is missing or the database cannot be opened.
    // The connection closes (rolling back an open transaction) when the last pointer to it goes.
    static std::shared_ptr<Database> open(const QString& url, QString* error = nullptr,
                                          OpenMode mode = OpenMode::CreateFile);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Backend backend() const;
    const SqlDialect& dialect() const;
    QString url() const;
    bool isOpen() const;
    // Closes and opens the connection again with the settings it was opened with (a server
    // that went away and came back). A SQLite file that is missing is not created: false with
    // the reason. Prepared statements are dropped; a transaction in progress is lost.
    bool reopen(QString* error = nullptr);

    // A statement that returns no rows, with its values bound to the "?" in it. False with the
    // reason when the database rejects it. rowsAffected may be null.
    // PostgreSQL: a statement that finds its connection lost (the server restarted, a standby
    // took over) outside a transaction opens it again first; one that loses it while it runs
    // fails, and is not repeated.
    bool exec(const QString& statement, QString* error = nullptr, int* rowsAffected = nullptr);
    bool exec(const QString& statement, const QVariantList& params, QString* error = nullptr,
              int* rowsAffected = nullptr);
    // Several statements of a script, separated by ";" at line ends; all or nothing.
    bool execScript(const QStringList& statements, QString* error = nullptr);

    // The rows of a statement, values bound to its "?": a client-side static recordset (every
    // row read at once) or a forward-only reader. Closed or invalid, with the reason, when the
    // database rejects the statement.
    Recordset query(const QString& statement, QString* error = nullptr);
    Recordset query(const QString& statement, const QVariantList& params, QString* error = nullptr);
    Reader read(const QString& statement, QString* error = nullptr);
    Reader read(const QString& statement, const QVariantList& params, QString* error = nullptr);
    // First column of the first row, or an invalid QVariant.
    QVariant scalar(const QString& statement, const QVariantList& params = {},
                    QString* error = nullptr);

    // False when the database refuses; one transaction at a time per connection. On SQLite a
    // transaction takes the write lock when it begins (BEGIN IMMEDIATE), so that its first write
    // never finds the database changed under a read and fails without waiting.
    bool transaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    // Why the last transaction(), commit() or rollback() failed.
    QString lastError() const;

    // A text as an SQL literal, escaped by the connection's own driver. Every PostgreSQL
    // connection runs with standard_conforming_strings on, whatever the server or role says.
    QString quote(const QString& text) const;

    // Declared types, read from the database and cached; names compared without case. Unknown
    // (or empty) for a table or column that does not exist.
    ColumnType columnType(const QString& table, const QString& column);
    // The declared type of a column name anywhere in the schema (names carry table prefixes).
    ColumnType columnTypeByName(const QString& column);
    QStringList columns(const QString& table);
    bool hasTable(const QString& table);
    // Why the last reading of the schema failed (a damaged store, a lost connection); empty when
    // it was read, also when the table asked for is simply not there.
    QString schemaError() const;
    void forgetSchema(); // after DDL
    // Grows each time the schema is forgotten: what was derived from it is stale then.
    quint64 schemaGeneration() const;

private:
    friend struct Internals;
    Database();
    QSqlDatabase handle() const;
    bool execPrepared(QSqlQuery& query, QString* error = nullptr);
    QSqlQuery* preparedStatement(const QString& statement, QString* error = nullptr);
    static quint64 statementsRun();
    static quint64 statementsRunOnThisThread();
    bool quotingRuleHolds(QString* error);
    struct Private;
    std::unique_ptr<Private> d;
};

// A transaction for the life of a scope: rolls back unless committed. ok() is false when the
// database refused to begin one.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    bool ok() const { return m_ok; }
    bool commit();
    // Why it could not begin or commit.
    QString error() const { return m_db.lastError(); }

private:
    Database& m_db;
    bool m_ok = false;
    bool m_done = false;
};

// Damage met in the store (SQLite: a malformed page or a file that is not a database;
// PostgreSQL: data or an index reported corrupted) is reported as
// "the store is damaged (<the database's words>): run tzsndmsg check", never as a missing table.
inline constexpr const char* kDamagedStore = "the store is damaged";
QString damageText(const QString& reason);
// Whether a reason given by this library says that the store is damaged.
bool isDamageText(const QString& reason);

} // namespace tzsndmsg::db
