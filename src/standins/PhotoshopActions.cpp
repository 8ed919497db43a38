/*
 * Parsing runs in three layers: parse walks the lines, parseLine cuts a line at its first "=" and
 * then at semicolons, and parseStep checks one verb with its argument. A failure travels back as
 * an empty optional with the reason in `why`, which parse turns into a numbered entry in
 * `problems`. One bad step therefore drops its whole line but leaves the other lines alone.
 */
#include "standins/PhotoshopActions.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

namespace platform::standin {
namespace {

std::optional<PhotoshopStep> parseStep(const QString& text, QString& why) {
  const QString verb = text.section(u' ', 0, 0);
  const QString argument = text.section(u' ', 1).trimmed();
  PhotoshopStep step;
  if (verb == QLatin1String("cmyk") || verb == QLatin1String("grayscale")) {
    if (!argument.isEmpty()) {
      why = verb + QStringLiteral(" takes no argument");
      return std::nullopt;
    }
    step.kind = verb == QLatin1String("cmyk") ? PhotoshopStep::Kind::cmyk : PhotoshopStep::Kind::grayscale;
    return step;
  }
  if (verb == QLatin1String("resize")) {
    // Only plain sizes: ImageMagick's geometry flags (!, <, >, @) are not ours to pass on.
    static const QRegularExpression geometry(QStringLiteral("^(\\d{1,5}%|\\d{1,5}x\\d{1,5}|\\d{1,5}|x\\d{1,5})$"));
    // The two tests after the pattern refuse zero and zero-padded sizes: "1200x800" passes, while
    // "0x600", "050%" and "800x0" match the pattern and are still turned down.
    if (!geometry.match(argument).hasMatch() || argument.startsWith(u'0') || argument.contains(QLatin1String("x0"))) {
      why = QStringLiteral("resize needs WIDTHxHEIGHT, WIDTH, xHEIGHT or PERCENT%");
      return std::nullopt;
    }
    step.kind = PhotoshopStep::Kind::resize;
    step.argument = argument;
    return step;
  }
  if (verb == QLatin1String("sharpen")) {
    const QStringList parts = argument.split(u'x');
    bool radiusOk = false, sigmaOk = false;
    // Without exactly two parts both flags stay false, so the check below also refuses "1" and
    // "1x2x3"; "0x1" gives radius 0 and sigma 1.
    if (parts.size() == 2) {
      step.radius = parts[0].toDouble(&radiusOk);
      step.sigma = parts[1].toDouble(&sigmaOk);
    }
    if (!radiusOk || !sigmaOk || step.radius < 0 || step.radius > 100 || step.sigma <= 0 || step.sigma > 100) {
      why = QStringLiteral("sharpen needs RADIUSxSIGMA (0-100, sigma above 0)");
      return std::nullopt;
    }
    step.kind = PhotoshopStep::Kind::sharpen;
    return step;
  }
  if (verb == QLatin1String("fail")) {
    if (argument.isEmpty() || argument.size() > PhotoshopActionSet::maxTextLength) {
      why = QStringLiteral("fail needs a text");
      return std::nullopt;
    }
    step.kind = PhotoshopStep::Kind::fail;
    step.argument = argument;
    return step;
  }
  why = QStringLiteral("unknown step \"%1\"").arg(verb.left(40));
  return std::nullopt;
}

// One line's action; nullopt with `why` when it does not parse.
std::optional<PhotoshopAction> parseLine(const QString& line, QString& why) {
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0) {
    why = QStringLiteral("no \"=\"");
    return std::nullopt;
  }
  PhotoshopAction action;
  action.name = line.left(equals).trimmed();
  if (action.name.isEmpty() || action.name.size() > PhotoshopActionSet::maxNameLength) {
    why = QStringLiteral("the name must have 1 to 255 characters");
    return std::nullopt;
  }
  // Each semicolon ends a step, so a fail text cannot contain one. Empty parts are skipped, which
  // permits a trailing semicolon and also an action without steps.
  for (const QString& part : line.mid(equals + 1).split(u';')) {
    const QString text = part.simplified();
    if (text.isEmpty()) continue;
    const std::optional<PhotoshopStep> step = parseStep(text, why);
    if (!step) return std::nullopt;
    // Tested before the push: 50 steps are accepted, a valid 51st rejects the line. The message
    // spells the number out and must change with maxSteps.
    if (action.steps.size() == PhotoshopActionSet::maxSteps) {
      why = QStringLiteral("more than 50 steps");
      return std::nullopt;
    }
    action.steps.push_back(*step);
  }
  return action;
}

}  // namespace

PhotoshopActionSet PhotoshopActionSet::parse(const QByteArray& text) {
  PhotoshopActionSet set;
  if (text.size() > maxFileBytes) {
    set.problems << QStringLiteral("the file is larger than 1 MiB");
    return set;
  }
  const QStringList lines = QString::fromUtf8(text).split(u'\n');
  for (qsizetype number = 0; number < lines.size(); ++number) {
    const QString line = lines[number].trimmed();
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    const auto problem = [&](const QString& why) {
      set.problems << QStringLiteral("line %1: %2").arg(number + 1).arg(why);
    };
    // Only accepted actions count. The next line that is neither blank nor a comment adds one
    // problem and ends the reading, so later lines go unreported.
    if (set.actions.size() == maxActions) {
      problem(QStringLiteral("more than 1000 actions"));
      break;
    }
    QString why;
    std::optional<PhotoshopAction> action = parseLine(line, why);
    if (!action) {
      problem(why);
    } else if (set.find(action->name)) {
      problem(QStringLiteral("the action \"%1\" is named before").arg(action->name));
    } else {
      set.actions.push_back(std::move(*action));
    }
  }
  return set;
}

PhotoshopActionSet PhotoshopActionSet::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  if (file.size() > maxFileBytes) {
    PhotoshopActionSet set;
    set.problems << QStringLiteral("the file is larger than 1 MiB");
    return set;
  }
  // Asks for one byte over the limit, so that a file that grew after the size check is refused by
  // parse instead of being cut off and parsed in part.
  return parse(file.read(maxFileBytes + 1));
}

// Names match exactly, including case. The pointer refers into `actions` and may dangle once that
// vector changes.
const PhotoshopAction* PhotoshopActionSet::find(const QString& name) const {
  for (const PhotoshopAction& action : actions) {
    if (action.name == name) return &action;
  }
  return nullptr;
}

}  // namespace platform::standin
