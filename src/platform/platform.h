// The platform layer: the few system services the library needs, named for
// what they do. src/platform/win32 implements them with the real Win32
// calls; src/platform/posix with the project's own code. Nothing outside
// src/platform includes a system header.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <vector>

namespace qz::platform {

// ---- Text --------------------------------------------------------------

// Length of a zero-terminated string (lstrlenA); 0 for a null pointer.
int StringLength(const char *s);

// Formatted printing of ints and strings (%d, %s, %02d, ...) into out,
// which holds size bytes; the result is always zero-terminated and never
// longer than size - 1 characters. Returns the number of characters
// written. On Windows this is wsprintfA, which never produces more than
// 1024 characters.
int FormatString(char *out, int size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// ---- Settings files, path search, files, messages -----------------------

// Reads the value of key in section of the settings file `file`, which is
// named without a directory: the platform decides where such files live
// (the Windows directory on Windows; see the README for Linux). Sections
// and keys compare without regard to case, and the value has its
// surrounding spaces trimmed. When the file, the section or the key is
// missing, `fallback` is the value. At most size - 1 characters are
// stored in out, always zero-terminated; returns the number stored.
int ReadSettingsValue(const char *file, const char *section, const char *key,
                      const char *fallback, char *out, int size);

// Looks a bare file name up on the platform's search path and stores the
// full path found in out (size bytes, zero-terminated). Returns the length
// of the path, or 0 when nothing is found or the path does not fit. On
// POSIX a name that is not a regular file (a directory, FIFO or device)
// is passed over with a message and the search goes on.
int SearchFileOnPath(const char *name, char *out, int size);

// Opens a file for reading in binary mode, leaving other processes free to
// read and write it. A path beginning with a backslash names a file under
// the root directory of the current drive. Null when it cannot be opened
// or is not a regular file (checked without waiting on a FIFO; such a
// file is reported through ReportSkippedFile).
std::FILE *OpenFileForReading(const char *path);

// ---- Whole files read into memory ------------------------------------

enum class FileReadResult {
  kRead,        // bytes hold the whole file
  kMissing,     // no file (or no access to it) at that path
  kNotRegular,  // a directory, a FIFO, a device or a socket: never read
  kTooLarge,    // a regular file of more than the limit
  kFailed,      // a read error
};
// Reads the regular file at path whole into bytes (emptied first) when it
// holds at most limit bytes. The file is opened without waiting (a FIFO
// with no writer does not block) and checked to be a regular file before
// anything is read. Paths written the Windows way are translated. A file
// that shrinks while it is read gives what was there.
FileReadResult ReadRegularFile(const char *path, std::size_t limit,
                               std::vector<unsigned char> *bytes);
// Whether path names something that exists and is not a regular file
// (a directory, a FIFO, a device): the table searches pass over such
// names. Never opens it.
bool IsSpecialFile(const char *path);
// Says, once per path and process, that a file named like a table was
// passed over and why ("not a regular file"): to standard error on POSIX,
// to the debugger's output on Windows (the library shows no window for
// it), and to the message sink while one is set (caption "QZDBCS32").
void ReportSkippedFile(const char *path, const char *why);

// Shows a modal message with an OK button. With owned_by_active_window
// the active window of the caller's thread owns it; with error_icon it
// carries the error icon.
void ShowMessage(const char *text, const char *caption, bool owned_by_active_window,
                 bool error_icon);

// Diverts ShowMessage for tests: while a sink is set, messages go to it
// and nothing is shown. Null restores the platform's own display.
using MessageSink = void (*)(const char *text, const char *caption, bool owned_by_active_window,
                             bool error_icon);
void SetMessageSink(MessageSink sink);

// ---- Shared read-only file mappings -------------------------------------

// A file mapped read-only as a named object that every process of the
// system can open by its name and view (on Windows a named file-mapping
// object; on POSIX the open file itself, which the kernel's page cache
// shares between processes; there the name is not registered, so
// OpenNamedMapping finds nothing).
using MappingHandle = void *;

// The existing mapping object of that name opened for reading; null when
// there is none.
MappingHandle OpenNamedMapping(const char *name);
// Opens the file at path for reading (other processes may read it too) and
// makes a read-only mapping object of the whole file under the given name.
// The file itself is closed again. Null when the file cannot be opened or
// mapped (an empty file cannot be mapped) or is not a regular file. On
// POSIX, where mapping names are not shared, the file is read into memory
// of the process instead (at most 1 MB), so that a file truncated or
// rewritten in place later changes nothing the library reads.
MappingHandle CreateNamedMappingOfFile(const char *path, const char *name);
// Maps a read-only view of the whole mapping; null on failure. *size gets
// the number of bytes of the mapped file; nothing at or past
// view + *size may be read.
const unsigned char *MapWholeView(MappingHandle mapping, std::size_t *size);
// Releases a view returned by MapWholeView (size as it gave).
void UnmapView(const unsigned char *view, std::size_t size);
// Closes a mapping handle.
void CloseMapping(MappingHandle mapping);

// ---- Code pages -----------------------------------------------------------

// Windows code pages: 936 (GBK), 950 (Big5), 932 (Shift-JIS), 949 (UHC),
// 1252 (Western); on POSIX only these five.

// Converts count bytes of code page codePage (a negative count: up to and
// including the terminating zero) into at most capacity UTF-16 code units
// (MultiByteToWideChar, no flags). Returns the number of units written,
// the terminating zero included when it was converted; 0 on failure and
// when they do not fit. A capacity of 0 writes nothing and returns the
// number of units needed. Bytes without a character give U+FFFD or the
// code page's default character.
int MultiByteToUtf16(int codePage, const unsigned char *bytes, int count, unsigned short *units,
                     int capacity);
// Converts count code units (negative: up to and including the zero unit)
// into at most size bytes of code page codePage (WideCharToMultiByte, no
// flags, the code page's default character). Returns the number of bytes
// written, 0 on failure and when they do not fit; a size of 0 writes
// nothing and returns the number needed.
int Utf16ToMultiByte(int codePage, const unsigned short *units, int count, unsigned char *bytes,
                     int size);
// The process's ANSI code page (GetACP). On POSIX: the environment variable
// QZ_ANSI_CODEPAGE when it names one of the five code pages, otherwise
// from the language and territory of the locale (LC_ALL, LC_CTYPE, LANG):
// zh_CN and zh_SG 936, zh_TW and zh_HK 950, ja 932, ko 949, else 1252.
int AnsiCodePage();

// ---- Memory -----------------------------------------------------------------

// Whether the size bytes from p may be written (IsBadWritePtr on Windows,
// which probes the pages). POSIX offers no safe probe of an arbitrary
// pointer, so there a null pointer or a range that wraps past the end of
// the address space is reported as not writable and any other range as
// writable: the caller's contract guarantees the area.
bool IsAreaWritable(void *p, std::size_t size);

}  // namespace qz::platform
