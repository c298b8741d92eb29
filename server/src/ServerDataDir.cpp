#include "filmframe/server/Server.h"

namespace filmframe::server {

// The only file that sees the tree's absolute path: the rest of the server compiles to the same
// objects in every checkout (so the compiler cache hits), and in one batch.
std::filesystem::path Server::defaultDataDir() { return FILMFRAME_SERVER_DATA_DIR; }
std::filesystem::path Server::fixtureDataDir() { return FILMFRAME_SERVER_FIXTURE_DIR; }

}  // namespace filmframe::server
