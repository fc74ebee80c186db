#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

// A throwaway PostgreSQL server of the system's postgresql package, for the tests of one test
// program: made in a temporary folder on the first use, listening on a Unix socket there only,
// stopped and removed when the program ends (and, through the parent-death signal, when it dies).
// As root it runs as the user "nobody", since PostgreSQL refuses to run as root. A server that
// cannot start throws: the test that needed it fails.
namespace orvex::testing {

class PostgresqlServer {
  public:
    static PostgresqlServer& instance();

    // The URL of a new, empty database on the server.
    std::string new_database();
    // The URL of the server's first database (for statements that make others).
    std::string admin_url() const;

    PostgresqlServer(const PostgresqlServer&) = delete;
    PostgresqlServer& operator=(const PostgresqlServer&) = delete;

  private:
    PostgresqlServer();
    ~PostgresqlServer();

    std::string url_of(const std::string& database) const;

    std::filesystem::path folder_;
    std::filesystem::path socket_folder_;
    pid_t server_ = -1;
    pid_t owner_ = -1;  // the process that started it (forked children never stop it)
    int databases_ = 0;
};

}  // namespace orvex::testing
