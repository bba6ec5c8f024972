// The command-line tool's commands, on the same open path as the window:
//   info [--json] FILE...   what the window would show for each file
//   convert IN OUT          decode IN and write OUT by its extension
// Each returns the process exit status; errors go to `err`.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace texmill {

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace texmill
