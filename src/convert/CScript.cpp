/*
 * Compiles one script and runs it on a Duktape heap whose allocations and interrupt checks come
 * back to the CScript object, passed as the heap's user pointer. startEngine must succeed before
 * runScript, which uses the heap without testing for it. runScript sets the globals and the
 * deadline, compiles, calls, and turns a failure into errorText_. The callbacks share timedOut_
 * and outOfMemory_, which stay set once set and choose the error description.
 */
#include "convert/CScript.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "platform/Clock.h"

#include <duktape.h>

#include <QStringList>

#include <cstdlib>
#include <cstring>

namespace {

// The result codes the texts show: an engine that is not there, and an
// exception raised in the script.
constexpr unsigned long classNotRegistered = 0x80040154ul;
constexpr unsigned long exceptionOccurred = 0x80020009ul;

// Each block carries its size in front, for the memory limit.
constexpr std::size_t header = alignof(std::max_align_t);

void* allocateBlock(void* udata, duk_size_t size) { return static_cast<CScript*>(udata)->allocate(size); }
void* reallocateBlock(void* udata, void* block, duk_size_t size) {
  return static_cast<CScript*>(udata)->reallocate(block, size);
}
void freeBlock(void* udata, void* block) { static_cast<CScript*>(udata)->release(block); }

// Only reached by an error outside a protected call, which the host never
// makes: an internal fault of the engine.
[[noreturn]] void fatalError(void*, const char* message) {
  debugLog("CScript fatal error of the script engine: %s", QString::fromUtf8(message));
  std::abort();
}

// duk_safe_to_string replaces the value at the top with its string, so the stack keeps its height
// and the caller still pops one value.
QString errorMessage(duk_context* context) { return QString::fromUtf8(duk_safe_to_string(context, -1)); }

}  // namespace

extern "C" int vandrel_duktape_timed_out(void* udata) {
  return udata != nullptr && static_cast<CScript*>(udata)->mustEnd() ? 1 : 0;
}

CScript::CScript(int engineKind, QString text, std::uint32_t timeLimitMs)
    : engineKind_(engineKind), text_(std::move(text)), timeLimitMs_(timeLimitMs) {}

CScript::~CScript() {
  // Destroying the heap frees its blocks through release(), which works because the members are
  // still alive while the destructor body runs.
  if (engine_) duk_destroy_heap(engine_);
}

QString CScript::progId(int engineKind) {
  switch (engineKind) {
    case 0: return QStringLiteral("VBScript");
    case 1: return QStringLiteral("JScript");
    default: return QStringLiteral("JavaScript");
  }
}

void CScript::startEngine() {
  const QString name = progId(engineKind_);
  if (engineKind_ != 0) engine_ = duk_create_heap(allocateBlock, reallocateBlock, freeBlock, this, fatalError);
  if (!engine_) {
    throwFail("Error initializing scriptengine for %s (error %lu %x)", name, classNotRegistered,
            static_cast<unsigned>(classNotRegistered));
  }
}

bool CScript::mustEnd() {
  // Once a flag is set the clock no longer matters: a script that catches the interruption gets
  // the same answer at the next check.
  if (!timedOut_ && !outOfMemory_ && platform::tickCount() >= deadline_) timedOut_ = true;
  return timedOut_ || outOfMemory_;
}

// allocated_ stays at or below memoryLimit because growth passes here first, so the subtraction
// cannot wrap. With 255 MB held, a request for 1 MB passes and one byte more sets outOfMemory_.
bool CScript::mayGrowBy(std::size_t more) {
  if (!outOfMemory_ && more <= memoryLimit - allocated_) return true;
  outOfMemory_ = true;
  return false;
}

void* CScript::allocate(std::size_t size) {
  if (!mayGrowBy(size)) return nullptr;
  // The check above bounds size, so header + size cannot overflow. The header is one maximum
  // alignment wide, which keeps the returned pointer aligned; its bytes are not counted in
  // allocated_.
  auto* block = static_cast<unsigned char*>(std::malloc(header + size));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  allocated_ += size;
  return block + header;
}

void* CScript::reallocate(void* data, std::size_t size) {
  if (!data) return allocate(size);
  if (size == 0) {
    release(data);
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(data) - header;
  std::size_t old = 0;
  std::memcpy(&old, block, sizeof old);
  // Only the growth is checked, so a block can still shrink after the limit was hit. Going from
  // 100 to 160 bytes asks for 60.
  if (size > old && !mayGrowBy(size - old)) return nullptr;
  auto* moved = static_cast<unsigned char*>(std::realloc(block, header + size));
  // A failed realloc leaves the old block valid with its old size in front, so the accounting must
  // not change here.
  if (!moved) return nullptr;
  std::memcpy(moved, &size, sizeof size);
  allocated_ = allocated_ - old + size;
  return moved + header;
}

void CScript::release(void* data) {
  if (!data) return;
  auto* block = static_cast<unsigned char*>(data) - header;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  allocated_ -= size;
  std::free(block);
}

QString CScript::sourceLine(long line) const {
  const QStringList lines = text_.split(QLatin1Char('\n'));
  if (line < 1 || line > lines.size()) return {};
  QString text = lines.at(line - 1);
  if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
  return text;
}

bool CScript::runScript(const std::vector<Variable>& variables) {
  errorText_.clear();
  duk_context* context = engine_;
  duk_push_global_object(context);
  for (const Variable& variable : variables) {
    if (variable.number) {
      duk_push_number(context, variable.value.toDouble());
    } else {
      const QByteArray value = variable.value.toUtf8();
      duk_push_lstring(context, value.constData(), duk_size_t(value.size()));
    }
    duk_put_prop_string(context, -2, variable.name.toUtf8().constData());
  }
  duk_pop(context);

  deadline_ = platform::tickCount() + timeLimitMs_;
  const QString name = progId(engineKind_);
  const QByteArray source = text_.toUtf8();
  // The compile call takes the file name from the stack and leaves one value in its place: the
  // function, or the error.
  duk_push_string(context, "script");
  if (duk_pcompile_lstring_filename(context, 0, source.constData(), duk_size_t(source.size())) != 0) {
    errorText_ = platform::formatText("Error parsing script at %s (%x %lu) : %s", name + QStringLiteral(" compilation error"),
                                      static_cast<unsigned>(exceptionOccurred), exceptionOccurred, errorMessage(context));
    duk_pop(context);
    return false;
  }
  if (duk_pcall(context, 0) != 0) {
    long line = 0;
    if (duk_is_error(context, -1)) {
      duk_get_prop_string(context, -1, "lineNumber");
      line = long(duk_get_int_default(context, -1, 0));
      duk_pop(context);
    }
    const QString description =
        outOfMemory_ ? platform::formatText("the script needed more than %u MB of memory", unsigned(memoryLimit >> 20))
        : timedOut_  ? platform::formatText("the script did not end within %u seconds", timeLimitMs_ / 1000)
                     : errorMessage(context);
    errorText_ = platform::formatText("Script error : script line %lu %s (exception %x (%lu) occured in %s : %s)",
                                      static_cast<unsigned long>(line), sourceLine(line),
                                      static_cast<unsigned>(exceptionOccurred), exceptionOccurred,
                                      name + QStringLiteral(" runtime error"), description);
  }
  duk_pop(context);
  if (errorText_.isEmpty()) return true;
  debugLog("CScript::runScript() %s", errorText_);
  return false;
}
