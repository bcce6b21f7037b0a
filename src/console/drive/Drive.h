#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ErrorCode.h"
#include "console/drive/HostEntries.h"
#include "console/drive/ScratchTree.h"

namespace keldoran {

// The current drive: a host directory standing for its root, the current directory inside it,
// and the one open file. Paths use the old rules: "\" separates names, a leading "\" starts at
// the root, ".." is the parent and never climbs above the root, "." is the directory itself.
// Every operation returns the error code it failed with, or nothing on success. Operations that
// change the drive, and changing directory, never follow a symbolic link below the root. The root
// is held open from the start and every entry is reached from it, so a root renamed or replaced by
// a link meanwhile still gets everything, and nothing lands elsewhere.
class Drive {
 public:
  using Result = std::optional<ErrorCode>;

  // Bytes kept in memory before they go to the disk, like the old file buffer.
  static constexpr std::size_t kFileBufferBytes = 4096;
  // The record in the root naming the scratch directories of the run holding the drive, so that
  // the next run can tidy what a killed one left; its first line says a run of ours wrote it.
  static constexpr std::string_view kScratchRecordName = "KELDORAN.TAG";
  static constexpr std::string_view kScratchRecordText = "keldoran scratch directories\r\n";

  // The host calls that change the drive, each of which a test may make fail.
  enum class HostCall { MakeDirectory, RemoveDirectory, Unlink, Open, Write, Close };
  // The errno a host call is to fail with, or 0 to let it run.
  using FaultInjector = std::function<int(HostCall)>;

  // The current directory starts at startDirectory when that lies inside root, else at the root.
  Drive(std::filesystem::path root, const std::filesystem::path& startDirectory);
  ~Drive();
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  Result changeDirectory(std::string_view path);
  Result makeDirectory(std::string_view path);
  Result removeDirectory(std::string_view path);
  Result deleteFile(std::string_view path);

  // Creates the file, or empties a file that stands already outside the directories this run made,
  // and opens it for writing; a file still open is closed first.
  Result openForWriting(std::string_view path);
  // Appends to the file open for writing; the bytes reach the disk when the buffer fills.
  Result writeText(std::string_view text);
  // Opens an existing file for reading; a file still open is closed first.
  Result openForReading(std::string_view path);
  // The characters up to the next line end (CR LF, a lone CR or a lone LF), which is consumed,
  // or up to the end of the file.
  Result readLine(std::string& line);
  Result atEndOfFile(bool& atEnd);
  // Writes out what is buffered and closes the open file, if any.
  Result closeAll();

  // Takes the drive's scratch for this run until removeCreated: another run of ours holding it
  // is waited for with DriveWait::Yes, else false is returned. Dies with the process.
  enum class DriveWait { No, Yes };
  bool lockScratch(DriveWait wait);
  // Under the lock: removes the trees a dead run's record names, each only when it holds nothing
  // but its entries and no link, then records those of `trees` that do not exist now.
  Result claimScratch(std::span<const ScratchTree> trees);

  // True while something this run made on the drive, its record included, still exists.
  bool holdsCreated() const { return !created_.empty() || recordWritten_; }
  // Closes the open file and removes what this run made and still exists, newest first: only the
  // very entries it made, never what has taken their names. A link, pipe or other entry holding
  // no data that someone put into a directory of the run's goes with it; a file or directory of
  // someone else's stays, and so do the directories holding it and the record naming them. Then
  // the scratch lock is given up. Says in one line what stayed, if anything.
  std::string removeCreated();

  // For tests: every host call that changes the drive asks the injector first.
  void injectFaults(FaultInjector injector) { faults_ = std::move(injector); }

  // Reads a regular file of at most `largestBytes` whole and opens it for reading, as
  // openForReading does; anything else (a device, a FIFO with no writer, a larger file) is
  // refused at once with 75.
  Result openWholeForReading(std::string_view path, std::size_t largestBytes);
  // The same for a host file outside the drive.
  Result openHostFileWholeForReading(const std::filesystem::path& path, std::size_t largestBytes);

  // Why the last operation the host refused was refused, naming the host path: "cannot make the
  // directory /d/~KLDTMP~: …"; empty while the host has refused nothing.
  const std::string& lastRefusal() const { return lastRefusal_; }

  // "\" at the root, else "\A\B".
  std::string currentDirectory() const;
  // Takes an absolute path in the old form as the current directory without visiting the disk.
  Result setCurrentDirectory(std::string_view absolutePath);
  const std::filesystem::path& root() const { return root_; }
  // Where the root held open stands now: root() unless it has been renamed meanwhile.
  std::filesystem::path rootNow() const;

 private:
  using Names = std::vector<std::string>;
  enum class OpenMode { None, Writing, Reading };
  struct CreatedEntry {
    Names names;
    EntryKind kind = EntryKind::Missing;
    EntryIdentity identity;
  };

  std::optional<Names> resolve(std::string_view path) const;
  // The path of `names` on the host, to name it in a message.
  std::string hostPath(const Names& names) const;
  // The directory `names` below the root held open, reached without following a link.
  DirectoryHandle openBelowRoot(std::span<const std::string> names) const;
  bool isDirectory(const Names& names) const;
  Result flushWrites();
  Result fillReadBuffer();
  Result openPathForReading(const Names& names);
  void forgetCreated(const Names& names);
  // The directory holding the last of `names`, reached without following a link.
  DirectoryHandle openParent(const Names& names) const;
  bool madeByThisRun(const EntryStatus& directory) const;
  // 0 once the entry is gone from its name, else why it stays.
  int removeMade(const CreatedEntry& entry) const;
  Result openExistingForWriting(int directory, const std::string& name);
  void startWriting(int fd);
  Result readPathWhole(int directory, const std::string& path, const Names* names,
                       std::size_t largestBytes);
  // The error of a failed open for reading: not found by the old rules, else the refusal.
  Result openFailureOf(int error, const Names* names) const;
  // Sets errno and says true when the injector fails this call.
  bool faulted(HostCall call) const;
  // Keeps why the host refused `doing` on `names` with `error`, and gives its error code.
  Result refused(std::string_view doing, const Names& names, int error, ErrorCode notFound);
  bool removeLeftover(int root, const ScratchTree& tree) const;
  Result writeRecord(int root, std::span<const ScratchTree> trees);
  // 0 once the record is gone, else why it stays.
  int removeRecord();
  std::string recordPath() const;

  std::filesystem::path root_;
  std::string rootText_;
  DirectoryHandle rootDirectory_;
  int rootError_ = 0;  // why the root could not be opened
  Names current_;

  int fd_ = -1;  // -1 while reading a file read whole
  OpenMode openMode_ = OpenMode::None;
  std::string writeBuffer_;
  std::vector<char> readBuffer_;
  std::size_t readPosition_ = 0;
  std::size_t readEnd_ = 0;
  // The directories and files this run made that still exist, oldest first.
  std::vector<CreatedEntry> created_;
  int scratchLockFd_ = -1;
  bool scratchLocked_ = false;
  bool recordWritten_ = false;
  EntryIdentity recordIdentity_;
  FaultInjector faults_;
  std::string lastRefusal_;
};

}  // namespace keldoran
