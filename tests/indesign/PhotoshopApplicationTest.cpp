// The Photoshop stand-in as the program meets it: the application made
// from its class id through registry.ini runs as a child process, executes
// the events on real images, and its failures (not registered, not
// startable, crashed, hung) are automation errors with COM's codes.
#include "platform/IniProfile.h"
#include "standins/PhotoshopApplication.h"
#include "standins/StandinFaults.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace platform::standin;

// Drives PhotoshopApplication against a real child process found through a registry file in a
// temporary program folder. The fixture writes the actions file and the LocalServer32 entry, and
// each test then creates the application and sends events through its control. A refusal by the
// application comes back as a "Msge" string in the reply, while a lost or unstartable process is
// thrown as an AutomationError. Faults are passed in the environment, so they must be set before
// the application is created.
constexpr char classId[] = "{00000000-1111-2222-3333-444444444444}";

QString standinProgram() {
  return QFileInfo(testsupport::VandrelProcess::programPath()).dir().filePath(QStringLiteral("vandrel-photoshop"));
}

// Sets the stand-in faults for the test's lifetime (the child inherits them).
class ScopedFaults {
 public:
  explicit ScopedFaults(const char* faults) { qputenv("VANDREL_STANDIN_FAULTS", faults); }
  // The variable is removed, not put back to an earlier value, so these scopes must not be nested.
  ~ScopedFaults() { qunsetenv("VANDREL_STANDIN_FAULTS"); }
};

class PhotoshopApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeFile(home_.file(QStringLiteral("PhotoshopActions.txt")), "Small = resize 50%\nBroken = fail No.\n");
    // The value named @ is the key's default value, which under LocalServer32 holds the program to
    // start for the class.
    registry_.writeString(QStringLiteral("HKEY_CLASSES_ROOT\\CLSID\\%1\\LocalServer32").arg(QLatin1String(classId)),
                          QStringLiteral("@"), standinProgram());
  }
  std::unique_ptr<PhotoshopApplication> create(std::uint32_t callTimeoutMs = 60'000) {
    PhotoshopApplication::Options options;
    options.callTimeoutMs = callTimeoutMs;
    return PhotoshopApplication::create(QLatin1String(classId), registry_, options);
  }
  // Returns the code of the AutomationError, or 0 if creation worked. The application made on
  // success is not kept, so it is destroyed at once.
  unsigned long creationError(const QString& id, const QString& defaultProgram = {}) {
    PhotoshopApplication::Options options;
    options.defaultProgram = defaultProgram;
    try {
      PhotoshopApplication::create(id, registry_, options);
    } catch (const AutomationError& e) {
      return e.code();
    }
    return 0;
  }
  ActionDescriptor openEvent() const {
    ActionDescriptor open;
    open.putPath(charId("null"), testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/low50.tif"));
    return open;
  }

  // Must stay declared before registry_, whose initializer asks it for the path of registry.ini.
  // Members are built in the order of their declaration.
  testsupport::ProgramFolder home_;
  platform::IniProfile registry_{home_.file(QStringLiteral("registry.ini"))};
};

TEST_F(PhotoshopApplicationTest, PlaysANamedActionAndSavesTheImage) {
  auto application = create();
  application->setFlag(0);
  EXPECT_EQ(application->actionNames(), (QStringList{QStringLiteral("Small"), QStringLiteral("Broken")}));
  PhotoshopControl control = application->makeControl();
  ActionDescriptor main = openEvent();
  EXPECT_FALSE(control.executeAction(charId("Opn "), main, 2).hasKey(charId("Msge")));
  ActionReference reference = application->makeReference();
  reference.putName(charId("Actn"), QStringLiteral("Small"));
  // The key "null" held the path for the open event. Putting the reference under the same key
  // replaces it, so the descriptor needs no clear between the two events.
  main.putReference(charId("null"), reference);
  // A played action answers with an empty descriptor. The failing and the missing action below do
  // not throw but answer with their text under "Msge".
  EXPECT_EQ(control.executeAction(charId("Ply "), main, 2).count(), 0u);
  reference.putName(charId("Actn"), QStringLiteral("Broken"));
  main.putReference(charId("null"), reference);
  EXPECT_EQ(control.executeAction(charId("Ply "), main, 2).getString(charId("Msge")), QStringLiteral("No."));
  reference.putName(charId("Actn"), QStringLiteral("Missing"));
  main.putReference(charId("null"), reference);
  EXPECT_EQ(control.executeAction(charId("Ply "), main, 2).getString(charId("Msge")),
            QStringLiteral("The object \"action \"Missing\"\" is not currently available."));
  // The reference to the missing action is still in the descriptor and must not travel along with
  // the save event.
  main.clear();
  const QString output = home_.file(QStringLiteral("scan.JPG"));
  main.putPath(charId("In  "), output);
  main.putObject(charId("As  "), charId("JPEG"), application->makeDescriptor());
  EXPECT_FALSE(control.executeAction(charId("save"), main, 2).hasKey(charId("Msge")));
  // FF D8 is the start marker of a JPEG file, so this checks the content and not just the
  // extension.
  EXPECT_TRUE(testsupport::readFile(output).startsWith("\xFF\xD8"));
  main.clear();
  main.putEnumerated(charId("Svng"), charId("YsN "), charId("N   "));
  EXPECT_FALSE(control.executeAction(charId("Cls "), main, 2).hasKey(charId("Msge")));
  // Taken before quit, because processId returns 0 afterwards and the check on the old process
  // needs the number.
  const pid_t pid = application->processId();
  ASSERT_GT(pid, 0);
  application->quit();
  EXPECT_EQ(application->processId(), 0);
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
  // has waited for would still be found, so this also proves that quit collected it.
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_THROW(application->makeControl(), AutomationError);
}

TEST_F(PhotoshopApplicationTest, CreationFailuresCarryComCodes) {
  // This id has no entry in the registry and no built-in fallback, which gives a different code
  // from a known class whose program cannot be started.
  EXPECT_EQ(creationError(QStringLiteral("{12345678-0000-0000-0000-000000000000}")), classNotRegistered);
  // The built-in class falls back to the stand-in the caller names.
  EXPECT_EQ(creationError(QLatin1String(photoshopDefaultClassId), home_.file(QStringLiteral("nothing-here"))),
            serverExecFailure);
  EXPECT_EQ(creationError(QLatin1String(photoshopDefaultClassId), standinProgram()), 0ul);
  {
    // The inner scope limits the fault to this one creation. The class is registered correctly
    // here, so the failure comes from the start itself.
    const ScopedFaults faults("photoshop.start");
    EXPECT_EQ(creationError(QLatin1String(classId)), serverExecFailure);
  }
}

TEST_F(PhotoshopApplicationTest, ACrashEndsTheObjectAndANewOneWorks) {
  const ScopedFaults faults("photoshop.crash");
  auto application = create();
  PhotoshopControl control = application->makeControl();
  try {
    control.executeAction(charId("Opn "), openEvent(), 2);
    FAIL() << "the crash was not reported";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), AutomationError::serverFault);
  }
  // The object does not start a new process by itself after a crash: its process id is 0 and
  // further calls throw. The caller has to create another one.
  EXPECT_EQ(application->processId(), 0);
  EXPECT_THROW(application->actionNames(), AutomationError);
  // The crash happens once per program folder.
  auto again = create();
  EXPECT_FALSE(again->makeControl().executeAction(charId("Opn "), openEvent(), 2).hasKey(charId("Msge")));
}

TEST_F(PhotoshopApplicationTest, AHungCallEndsTheProcessAtTheTimeLimit) {
  const ScopedFaults faults("photoshop.hang");
  // The limit of 300 ms replaces the default of 60 seconds, so the hung call ends quickly.
  auto application = create(300);
  const pid_t pid = application->processId();
  try {
    application->makeControl().executeAction(charId("Opn "), openEvent(), 2);
    FAIL() << "the hang was not reported";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.code(), callTimedOut);
  }
  EXPECT_EQ(application->processId(), 0);
  EXPECT_NE(::kill(pid, 0), 0);
}

}  // namespace
