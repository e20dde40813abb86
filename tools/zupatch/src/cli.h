// Shared plumbing of the zupatch commands: every failure is printed as
// "error: <chain>" on stderr and ends the process with status 1.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "zu/error.h"

namespace zupatch {

// Thrown by a command to end the process with an exit status.
struct CommandExit {
  int code;
};

// The error's chain joined by ": ", outermost first. The refusals an operator
// reads in the players' two languages (too little disk space, an older
// client offered) are worded here from their kind and figures.
std::string error_text(const zu::Error& error);

// Prints "error: <chain>" and throws CommandExit{1}.
[[noreturn]] void fail(const zu::Error& error);

// Fails when `status` holds an error.
void check(const zu::Status& status);

template <class T>
T check(zu::Result<T> result) {
  if (!result.ok()) fail(result.error());
  return std::move(result).value();
}

// Each command adds itself to the application.
void add_hash_command(CLI::App& app);
void add_bundle_command(CLI::App& app);
void add_grf_command(CLI::App& app);
void add_manifest_command(CLI::App& app);
void add_client_commands(CLI::App& app);  // check, update
void add_key_commands(CLI::App& app);     // keygen, pubkey
void add_publish_command(CLI::App& app);
void add_serve_command(CLI::App& app);
void add_upload_command(CLI::App& app);

}  // namespace zupatch
