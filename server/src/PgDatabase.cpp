/*
 * Runs SQL on PostgreSQL through libpq, behind the StatementImpl interface. prepare() rewrites the
 * placeholders and keeps one PgStatement for each SQL text; that statement collects bound values,
 * executes on the first step() or run() and holds the whole result for the column readers. Results
 * of commands go through check(), which turns a failure into a DatabaseError that says whether a
 * retry may help. beginWrite() opens a transaction that queues writers behind one lock, to be
 * ended by commit() or rollback(). Writes made outside a transaction advance a database sequence
 * that writeGeneration() can read.
 */
#include "PgDatabase.h"

#include "DatabaseError.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace server {

namespace {

// Writers of one database take this transaction-wide advisory lock, as SQLite's writers
// take its write lock: one at a time, readers untouched.
constexpr long long kWriteLock = 0x5a45445a0001LL;

// PostgreSQL's type numbers for int8 and bytea. Type 0, used for text and null, leaves the server
// to infer the type.
constexpr Oid kInt8 = 20;
constexpr Oid kBytea = 17;

// Failures that another try may get past: serialization and deadlock (40), locks not had
// in time (55P03), cancelled for a time-out (57014), no resources (53), the connection
// (08) and a server going down (57P0x).
bool retryable(const char* state) {
    // The state is null when there is no result or the failure carries no code, as with a lost
    // connection; check() tests the connection separately.
    if (!state || std::strlen(state) != 5) return false;
    std::string s(state);
    return s.compare(0, 2, "40") == 0 || s == "55P03" || s == "57014" || s.compare(0, 2, "53") == 0 ||
           s.compare(0, 2, "08") == 0 || s.compare(0, 4, "57P0") == 0;
}

} // namespace

// A null m_result means not executed yet, and m_row is -1 until the first step(). Once a result is
// held, new bindings have no effect until reset() drops it.
class PgStatement final : public StatementImpl {
public:
    // Parameters start out null, so one that is never bound is sent as SQL NULL.
    PgStatement(PgDatabase& db, std::string sql, int parameters)
        : m_db(db), m_sql(std::move(sql)), m_values(static_cast<std::size_t>(parameters)),
          m_null(static_cast<std::size_t>(parameters), true), m_types(static_cast<std::size_t>(parameters), 0),
          m_formats(static_cast<std::size_t>(parameters), 0) {}
    ~PgStatement() override { clear(); }

    void bindInteger(int index, std::int64_t value) override { set(index, std::to_string(value), kInt8, 0); }
    // Text goes untyped, so the server reads it as the column it meets (citext, text, ...).
    void bindText(int index, std::string_view text) override { set(index, std::string(text), 0, 0); }
    // Format 1 sends the bytes in binary with their length, so they need no escaping and may
    // contain zeros.
    void bindBlob(int index, const void* data, std::size_t size) override {
        set(index, std::string(static_cast<const char*>(data), size), kBytea, 1);
    }
    void bindNull(int index) override {
        std::size_t i = slot(index);
        m_null[i] = true;
        m_types[i] = 0;
        m_formats[i] = 0;
    }
    // The first call fetches all rows; later ones only move the index. With 2 rows it returns true
    // at 0 and 1, then false at 2.
    bool step() override {
        if (!m_result) execute();
        ++m_row;
        return m_row < PQntuples(m_result);
    }
    int run() override {
        if (!m_result) execute();
        int changes = std::atoi(PQcmdTuples(m_result));
        // Inside a transaction the write could still be rolled back, so it is not announced here.
        // A statement that changed nothing, such as an insert skipped on conflict, is not
        // announced either.
        if (changes > 0 && !m_db.inTransaction()) m_db.noteCommittedWrite();
        return changes;
    }
    // The SQL must return the ID as its first column, through a RETURNING clause.
    std::int64_t insertReturningID() override {
        if (!step()) throw DatabaseError("insert returned no row", false);
        std::int64_t id = integer(0);
        if (!m_db.inTransaction()) m_db.noteCommittedWrite();
        return id;
    }
    std::int64_t integer(int column) const override {
        const char* v = PQgetvalue(m_result, m_row, column);
        // Booleans arrive as "t" or "f" in text results and are mapped to 1 and 0. SQL NULL
        // arrives as an empty string and reads as 0; isNull() tells the two apart.
        if (v[0] == 't' && v[1] == '\0') return 1;
        if (v[0] == 'f' && v[1] == '\0') return 0;
        return std::strtoll(v, nullptr, 10);
    }
    std::string text(int column) const override {
        return std::string(PQgetvalue(m_result, m_row, column),
                           static_cast<std::size_t>(PQgetlength(m_result, m_row, column)));
    }
    std::string blob(int column) const override {
        if (PQgetisnull(m_result, m_row, column)) return std::string();
        std::size_t size = 0;
        // Results are requested as text, so bytea arrives in escaped form and has to be decoded.
        // libpq allocates the decoded buffer, hence PQfreemem once it is copied.
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, m_row, column)), &size);
        if (!bytes) throw DatabaseError("cannot read a bytea value", false);
        std::string out(reinterpret_cast<const char*>(bytes), size);
        PQfreemem(bytes);
        return out;
    }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column) != 0; }
    // Marking the parameters null keeps values of one use out of the next. The server-side
    // prepared statements are kept for reuse.
    void reset() override {
        clear();
        std::fill(m_null.begin(), m_null.end(), true);
        std::fill(m_types.begin(), m_types.end(), 0);
        std::fill(m_formats.begin(), m_formats.end(), 0);
    }

private:
    std::size_t slot(int index) const {
        // Parameters count from 1 and the vectors from 0: with two parameters, 1 and 2 map to
        // slots 0 and 1, and 0 or 3 throws.
        if (index < 1 || static_cast<std::size_t>(index) > m_values.size())
            throw DatabaseError("bind: no parameter " + std::to_string(index), false);
        return static_cast<std::size_t>(index - 1);
    }
    void set(int index, std::string value, Oid type, int format) {
        std::size_t i = slot(index);
        m_values[i] = std::move(value);
        m_null[i] = false;
        m_types[i] = type;
        m_formats[i] = format;
    }
    void clear() {
        if (m_result) PQclear(m_result);
        m_result = nullptr;
        m_row = -1;
    }
    // Prepared once for each set of parameter types it is run with.
    const std::string& preparedName() {
        // The raw bytes of the type array serve as the map key, so binding an integer and later a
        // blob to the same parameter gives two server-side statements.
        std::string signature(reinterpret_cast<const char*>(m_types.data()), m_types.size() * sizeof(Oid));
        auto it = m_prepared.find(signature);
        if (it != m_prepared.end()) return it->second;
        std::string name = m_db.nextStatementName();
        PGresult* r = PQprepare(m_db.handle(), name.c_str(), m_sql.c_str(), static_cast<int>(m_types.size()),
                                m_types.data());
        // Throws before the name is stored, so a failed prepare is tried afresh next time under a
        // new name.
        m_db.check(r, "prepare");
        PQclear(r);
        return m_prepared.emplace(signature, name).first->second;
    }
    void execute() {
        const std::string& name = preparedName();
        std::vector<const char*> values(m_values.size());
        std::vector<int> lengths(m_values.size());
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            // These pointers lead into m_values, which stays unchanged until the call returns.
            // Text parameters are read up to their terminating zero, which std::string supplies.
            values[i] = m_null[i] ? nullptr : m_values[i].data();
            lengths[i] = static_cast<int>(m_values[i].size());
        }
        // The final 0 asks for text results, which integer() and blob() depend on.
        PGresult* r = PQexecPrepared(m_db.handle(), name.c_str(), static_cast<int>(values.size()), values.data(),
                                     lengths.data(), m_formats.data(), 0);
        // On failure this throws with m_result still null, so the next step() executes again.
        m_db.check(r, "step");
        m_result = r;
        m_row = -1;
    }

    PgDatabase& m_db;
    std::string m_sql;
    std::vector<std::string> m_values;
    std::vector<char> m_null;
    std::vector<Oid> m_types;
    std::vector<int> m_formats;
    std::map<std::string, std::string> m_prepared;
    PGresult* m_result = nullptr;
    int m_row = -1;
};

PgDatabase::PgDatabase(const std::string& location) {
    m_conn = PQconnectdb(location.c_str());
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // A failed connection is still an object that holds the error text, so the message is
        // copied before PQfinish frees it. The destructor does not run when a constructor throws,
        // so the release has to happen here.
        std::string message = m_conn ? PQerrorMessage(m_conn) : "out of memory";
        if (m_conn) PQfinish(m_conn);
        m_conn = nullptr;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        // A server that is starting or full may take the next try.
        throw DatabaseError("connect to PostgreSQL: " + message, true);
    }
    // Waits for a row lock as long as SQLite waits for its write lock; the time-out is a
    // busy database to the caller.
    exec("SET lock_timeout = '10s'; SET client_min_messages = warning; SET TIME ZONE 'UTC'");
}

PgDatabase::~PgDatabase() {
    // The statements refer back to this object, so they are released while the connection is still
    // open.
    m_cache.clear();
    if (m_conn) PQfinish(m_conn);
}

bool PgDatabase::usable() const { return m_conn && PQstatus(m_conn) == CONNECTION_OK && !inTransaction(); }

// Anything but idle counts, including a failed transaction awaiting ROLLBACK and a broken
// connection.
bool PgDatabase::inTransaction() const { return PQtransactionStatus(m_conn) != PQTRANS_IDLE; }

std::string PgDatabase::nextStatementName() { return "zz" + std::to_string(++m_names); }

// On success the result stays with the caller, who must clear it; on failure it is cleared here
// before the throw.
void PgDatabase::check(PGresult* result, const char* what) {
    ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn);
    // This points into the result, so it must be used before PQclear.
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    bool busy = retryable(state) || PQstatus(m_conn) != CONNECTION_OK;
    if (result) PQclear(result);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    throw DatabaseError(std::string(what) + ": " + message, busy);
}

std::string PgDatabase::numberPlaceholders(const std::string& sql, int& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    count = 0;
    char quote = 0;
    for (char c : sql) {
        // Question marks inside quotes are data: "a = ? AND b = '?'" becomes "a = $1 AND b = '?'"
        // with count 1. A doubled quote closes and reopens the literal, so it needs no special
        // case.
        if (quote) {
            if (c == quote) quote = 0;
            out.push_back(c);
        } else if (c == '\'' || c == '"') {
            quote = c;
            out.push_back(c);
        } else if (c == '?') {
            out += "$" + std::to_string(++count);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// The cache owns the statement. Two handles for the same SQL text share its bindings and its
// current row.
Statement PgDatabase::prepare(const std::string& sql) {
    auto it = m_cache.find(sql);
    if (it == m_cache.end()) {
        int count = 0;
        std::string numbered = numberPlaceholders(sql, count);
        it = m_cache.emplace(sql, std::make_unique<PgStatement>(*this, std::move(numbered), count)).first;
    }
    return Statement(it->second.get());
}

void PgDatabase::exec(const std::string& sql) {
    PGresult* r = PQexec(m_conn, sql.c_str());
    check(r, "exec");
    PQclear(r);
}

// The lock is taken inside the transaction and released by its COMMIT or ROLLBACK, so there is no
// unlock call.
void PgDatabase::beginWrite() {
    exec("BEGIN; SELECT pg_advisory_xact_lock(" + std::to_string(kWriteLock) + ")");
}

void PgDatabase::commit() {
    // Calls PQexec directly because exec() discards the command tag that is compared below.
    PGresult* r = PQexec(m_conn, "COMMIT");
    check(r, "commit");
    // A transaction that failed earlier answers COMMIT with ROLLBACK.
    bool committed = std::strcmp(PQcmdStatus(r), "COMMIT") == 0;
    PQclear(r);
    if (!committed) throw DatabaseError("commit: the transaction was rolled back", false);
}

void PgDatabase::rollback() { exec("ROLLBACK"); }

std::uint64_t PgDatabase::writeGeneration() {
    if (m_generation) return m_generation;
    Statement st = prepare("SELECT last_value FROM write_generation");
    if (!st.step()) return 0;
    return static_cast<std::uint64_t>(st.integer(0));
}

void PgDatabase::noteCommittedWrite() {
    m_generation = 0;
    // Sequences are outside transactions: every process sees the new value at once.
    Statement st = prepare("SELECT nextval('write_generation')");
    // step() rather than run(): the row count of a SELECT would look like a change there and call
    // this method again.
    st.step();
}

} // namespace server
