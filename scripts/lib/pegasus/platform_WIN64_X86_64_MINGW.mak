# 64-bit Windows with Debian's mingw-w64 cross compilers (posix threads),
# copied into OpenPegasus's mak/ by scripts/build-pegasus --windows.
#
# OpenPegasus's Windows make files drive MSVC (cl, LINK, rc and its own
# mu.exe for the shell's work); GCC takes the Unix road of the make files
# instead (OS_TYPE unix: g++ lines, rm, cp), while the sources see the
# platform define of the MSVC build for 64-bit x86, so that they take their
# Windows sections. What GCC needs beyond that is in
# OpenPegasus-2.14.4-mingw.patch.

include $(ROOT)/mak/config-unix.mak

OS = win64
ARCHITECTURE = X86_64
COMPILER = gnu
CXX = x86_64-w64-mingw32-g++-posix
CC = x86_64-w64-mingw32-gcc-posix
# config.mak asks the compiler only for platforms named *_GNU, and the
# mingw compiler's version ("12-posix") is no number for expr.
GCC_VERSION = 12

PEGASUS_SUPPORTS_DYNLIB = yes
# A library is lib<name>.dll, found by the programs beside them and by the
# linker directly (no import library).
LIB_SUFFIX = .dll
EXE = .exe
SH = sh
YACC = bison

DEFINES += -DPEGASUS_PLATFORM_WIN64_X86_64_MSVC -D_WIN32_WINNT=0x0600
# As the Windows make file of OpenPegasus has it: no Unix domain sockets.
PEGASUS_DISABLE_LOCAL_DOMAIN_SOCKET = 1
PEGASUS_DISABLE_PROV_USERCTXT = 1
# OpenPegasus's CMPI headers on Windows declare their own struct timespec
# unless told that there is one (mingw's, which the rest of the build
# uses), and name the 64-bit integers __int64, which mingw defines only in
# its own headers, read after them.
DEFINES += -DHAVE_STRUCT_TIMESPEC -D__int64="long long"

# -fpermissive: two hash functions cast a pointer to unsigned long, 32 bits
# under Windows' LLP64 (a warning for MSVC, an error for GCC); their hash is
# the low half, as with MSVC. -O1: this server hosts providers under test,
# and its build is a stage of every CI run on two cores, where -O2 takes
# markedly longer.
FLAGS += -O1 -W -Wall -Wno-unused -Wno-deprecated-declarations -Wno-class-memaccess \
         -Wno-deprecated-copy -fpermissive -fno-strict-aliasing -mthreads
EXTRA_CXX_FLAGS += -Wno-class-memaccess -Wno-deprecated-copy

# The Windows libraries the sources use, for every library and program.
SYS_LIBS = -lws2_32 -ladvapi32 -lnetapi32 -lsecur32 -lole32 -luserenv -lpsapi -lshlwapi

PEGASUS_DEST_LIB_DIR = bin
