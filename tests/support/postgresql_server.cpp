/*
 * Runs one private PostgreSQL server for the whole test process and hands out databases on it. The
 * constructor does the slow work in order: find the programs, make the folders, run initdb to its
 * end, start postgres, then try to connect until that succeeds. Both programs start through one
 * fork-and-exec helper and share one log, whose text goes into the exception when a step fails.
 * After that each request only creates another numbered database over the Unix socket.
 */
#include "support/postgresql_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "provision/database.h"

namespace orvex::testing {
namespace {

namespace fs = std::filesystem;

// The bin folder of the newest PostgreSQL the system has.
fs::path server_programs() {
    std::vector<fs::path> found;
    // With an error code, a missing folder gives an empty loop instead of an exception, so the
    // clearer message below is the one thrown.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        if (fs::exists(entry.path() / "bin" / "postgres")) found.push_back(entry.path() / "bin");
    }
    if (found.empty()) {
        throw std::runtime_error(
            "no PostgreSQL server in /usr/lib/postgresql: install the postgresql package "
            "(scripts/setup.sh)");
    }
    // Versions are compared as numbers: as text "9" would sort after "10" and an older server
    // would win.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) <
               std::stoi(b.parent_path().filename().string());
    });
    return found.back();
}

struct ServerUser {
    bool switch_user = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

ServerUser server_user() {
    if (geteuid() != 0) return {};
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("running as root, and there is no user nobody");
    return {true, nobody->pw_uid, nobody->pw_gid};
}

// Starts `argv` as the server's user with its output in `log`; with `die_with_parent`, the
// program gets SIGQUIT (PostgreSQL's immediate shut-down) when this process ends.
pid_t start(const std::vector<std::string>& argv, const fs::path& log, bool die_with_parent) {
    // Looked up before the fork because it can throw, and an exception in the child would unwind a
    // second copy of the test program.
    const ServerUser user = server_user();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Opened before the change of user, and appended to, so that initdb and the server can write
    // one after the other to the same log.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (user.switch_user &&
        (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)) {
        // _exit, not exit: the child must not run the static destructors or flush the stream
        // buffers it inherited from the test program.
        _exit(126);
    }
    // Set after the change of user, which clears it.
    if (die_with_parent && (prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || getppid() != parent)) {
        _exit(126);
    }
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    execv(words.front(), words.data());
    _exit(127);
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void give_to_server_user(const fs::path& path) {
    const ServerUser user = server_user();
    if (user.switch_user && chown(path.c_str(), user.uid, user.gid) != 0) {
        throw std::runtime_error("cannot give " + path.string() + " to the user nobody");
    }
}

}  // namespace

PostgresqlServer& PostgresqlServer::instance() {
    // If the constructor throws, the static stays unmade and the next call tries again.
    static PostgresqlServer server;
    return server;
}

PostgresqlServer::PostgresqlServer() : owner_(getpid()) {
    const fs::path programs = server_programs();
    std::string pattern = (fs::temp_directory_path() / "orvex-postgresql-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    // mkdtemp makes the folder for its owner only; the user nobody has to pass through it to reach
    // the data and socket folders.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    const fs::path data = folder_ / "data";
    socket_folder_ = folder_ / "socket";
    fs::create_directory(data);
    fs::create_directory(socket_folder_);
    give_to_server_user(data);
    give_to_server_user(socket_folder_);
    // The log stays out of the data folder because initdb refuses a folder that is not empty.
    const fs::path log = socket_folder_ / "server.log";

    int status = 0;
    const pid_t initdb = start({(programs / "initdb").string(), "-D", data.string(), "-U", "orvex",
                                "--auth=trust", "-E", "UTF8", "--no-locale", "--no-sync"},
                               log, false);
    waitpid(initdb, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("initdb failed:\n" + file_text(log));
    }
    server_ =
        start({(programs / "postgres").string(), "-D", data.string(), "-k", socket_folder_.string(),
               "-c", "listen_addresses=", "-c", "fsync=off", "-c", "max_connections=100"},
              log, true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        try {
            provision::open_postgresql(admin_url(), {});
            return;
        } catch (const provision::StoreError&) {
            // A server that has already ended is reported at once, with its log, instead of after
            // the 30 seconds.
            if (waitpid(server_, &status, WNOHANG) == server_) {
                server_ = -1;
                throw std::runtime_error("the PostgreSQL server ended:\n" + file_text(log));
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("the PostgreSQL server did not start:\n" + file_text(log));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

PostgresqlServer::~PostgresqlServer() {
    // A forked child that exits normally also runs this destructor, and would otherwise stop the
    // parent's server and delete its folder.
    if (getpid() != owner_) return;
    if (server_ > 0) {
        kill(server_, SIGINT);  // fast shut-down: sessions are ended
        int status = 0;
        // The server must be gone before its files are removed, or it could still be writing
        // there.
        waitpid(server_, &status, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string PostgresqlServer::url_of(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + socket_folder_.string() + "&user=orvex";
}

std::string PostgresqlServer::admin_url() const {
    return url_of("postgres");
}

std::string PostgresqlServer::new_database() {
    const std::string name = "test_" + std::to_string(++databases_);
    // The name is made here, never taken from outside: CREATE DATABASE takes no parameters.
    provision::open_postgresql(admin_url(), {})->run("CREATE DATABASE " + name);
    return url_of(name);
}

}  // namespace orvex::testing
