#include <QtTest>

#include <QRegExp>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>

#include "fsFilter/CFilterPattern.h"

namespace
{
// The built-in path patterns, as the filter adds them.
const char* const kShortName =
    "((^(.*)/([A-Z_0-9]{6})((~[0-9]){1})(((\\.{1})([A-Z_0-9]{0,3})){0,1})/(.*)$)|"
    "(^(.*)/[A-Z_0-9]{6})((~[0-9]){1})(((\\.{1})([A-Z_0-9]{0,3})){0,1})$)";
const char* const kNamedFork = "((^(.*)/..namedfork/(.*)$)|(^(.*)/..namedfork$))";
} // namespace

// An exclusion pattern decides as a case-blind whole-text RegExp match does,
// whichever engine runs it.
class tst_CFilterPattern : public QObject
{
    Q_OBJECT

private slots:
    void sameAnswersAsRegExp_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("compiled");

        const QString shortName = QLatin1String(kShortName);
        const QString namedFork = QLatin1String(kNamedFork);
        QTest::newRow("short name in the middle") << shortName << "/a/PROGRA~1/b.txt" << true;
        QTest::newRow("short name at the end") << shortName << "/a/abcdef~1.txt" << true;
        QTest::newRow("short name lower case") << shortName << "/a/progra~1" << true;
        QTest::newRow("short name, long suffix") << shortName << "/a/abcdef~1.text" << true;
        QTest::newRow("short name, five letters") << shortName << "/a/abcde~1" << true;
        QTest::newRow("short name, no folder") << shortName << "abcdef~1" << true;
        QTest::newRow("plain path") << shortName << "/dir0001/file17.txt" << true;
        QTest::newRow("named fork") << namedFork << "/a/b.txt/..namedfork/rsrc" << true;
        QTest::newRow("named fork at the end") << namedFork << "/a/b.txt/..NamedFork" << true;
        QTest::newRow("named fork, any two characters") << namedFork << "/a/xxnamedfork" << true;
        QTest::newRow("named fork, no slash") << namedFork << "..namedfork" << true;
        QTest::newRow("temp file") << "^qt_temp\\.(.+)$" << "QT_TEMP.abc" << true;
        QTest::newRow("temp file, newline in name") << "^qt_temp\\.(.+)$" << "qt_temp.a\nb" << true;
        QTest::newRow("temp file, final newline") << "^qt_temp\\.(.+)$" << "qt_temp.\n" << true;
        QTest::newRow("temp file, nothing after the dot") << "^qt_temp\\.(.+)$" << "qt_temp." << true;
        QTest::newRow("icon") << "^Icon\r$" << "ICON\r" << true;
        QTest::newRow("icon, final newline") << "^Icon\r$" << "Icon\r\n" << true;
        QTest::newRow("dollar before a newline") << "a$\n" << "a\n" << true;
        QTest::newRow("part of the text only") << "abc" << "xabcx" << true;
        QTest::newRow("alternation, whole text") << "ab|abc" << "abc" << true;
        QTest::newRow("metacharacters escaped") << "a\\+b\\(c\\)\\[d\\]\\{e\\}\\$" << "A+B(C)[D]{E}$" << true;
        QTest::newRow("dollar in a class") << "[$^]x" << "$X" << true;
        QTest::newRow("non-ASCII case") << "straße.*" << "STRASSE" << true;
        QTest::newRow("non-ASCII letters") << "ärger\\w*" << "ÄRGERübel" << true;
        QTest::newRow("word class, letters beyond ASCII") << "\\w+" << "éà" << true;
        QTest::newRow("space class") << "a\\sb" << "a\tb" << true;
        QTest::newRow("lazy quantifier, not RegExp syntax") << "a.*?b" << "axxb" << false;
        QTest::newRow("bounded repeat") << "x{2,3}" << "xxxx" << true;
        QTest::newRow("look-ahead") << "(?!tmp).*" << "tmpfile" << true;
        QTest::newRow("open-start repeat") << "x{,2}" << "xx" << false;
        QTest::newRow("back reference") << "(a)\\1" << "aa" << false;
        QTest::newRow("hex escape") << "\\x0041" << "A" << false;
        QTest::newRow("word boundary") << "a\\b" << "a" << false;
        QTest::newRow("possessive-looking plus") << "a*+" << "aaa" << false;
        QTest::newRow("bracket first in a class") << "[]a]" << "]" << false;
        QTest::newRow("POSIX-looking class") << "[[:alpha:]]" << ":" << false;
        QTest::newRow("lone brace") << "a{b" << "a{b" << false;
        QTest::newRow("unclosed group") << "(abc" << "abc" << false;
        QTest::newRow("unclosed class") << "[abc" << "[abc" << false;
        QTest::newRow("optional group without its dot") << "a(\\.b)?c" << "ac" << true;
        QTest::newRow("dot in one alternative only") << "(x|\\.)y" << "xy" << true;
        QTest::newRow("dots repeated from zero") << "a\\.{0,2}b" << "ab" << true;
        QTest::newRow("dot required, text without") << "a\\.b" << "axb" << true;
        QTest::newRow("slash in both alternatives") << "(a/b)|(c/d)" << "c/d" << true;
        QTest::newRow("pieces split by a repeat") << "ab+c" << "aBBBc" << true;
        QTest::newRow("piece shared by alternatives") << "x(abc|zabcd)y" << "XZABCDY" << true;
        QTest::newRow("piece missing") << "x(abc|zabcd)y" << "xabdy" << true;
        QTest::newRow("pieces, text beyond ASCII") << "ab+c.*" << "ABBCé" << true;
        QTest::newRow("short name with a Kelvin sign") << shortName << QString::fromUtf8("/a/\u212abcdef~1.txt") << true;
        QTest::newRow("long s outside a negated class") << "[^s]" << QString::fromUtf8("\u017f") << true;
        QTest::newRow("long s in the pattern") << QString::fromUtf8("\u017f.*") << "s.txt" << false;
        QTest::newRow("empty pattern, empty text") << "" << "" << true;
        QTest::newRow("empty pattern, some text") << "" << "a" << true;
    }

    void sameAnswersAsRegExp()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, compiled);

        QRegExp reference(pattern, Qt::CaseInsensitive, QRegExp::RegExp);
        const bool expected = reference.isValid() && reference.exactMatch(text);
        const CFilterPattern filterPattern(pattern);
        QCOMPARE(filterPattern.isValid(), reference.isValid());
        QCOMPARE(filterPattern.isCompiled(), compiled);
        QCOMPARE(filterPattern.exactMatch(text), expected);
        // Asked twice, a pattern answers alike (the fallback keeps match state).
        QCOMPARE(filterPattern.exactMatch(text), expected);
    }

    // What a name must contain before the expression is run at all; a
    // character missing from the answer only costs time, one too many
    // loses a match.
    void requiredCharacters_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("required");
        QTest::newRow("short name") << QString::fromLatin1(kShortName) << "/~";
        QTest::newRow("temp file") << "^qt_temp\\.(.+)$" << "_.";
        QTest::newRow("letters never") << "abc" << "";
        QTest::newRow("optional parts") << "a(\\.b)?c-*d\\${0,1}" << "";
        QTest::newRow("repeated at least once") << "a(-)+b~{2}" << "-~";
        QTest::newRow("alternatives share only one") << "(_x.|_y)|_z," << "_";
        QTest::newRow("class and look-ahead count nothing") << "[-~](?=_)" << "";
        QTest::newRow("not understood") << "a{b" << "";
        QTest::newRow("count beyond any int") << "-{4294967296}~{00}" << "-";
    }

    void requiredCharacters()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, required);
        QCOMPARE(CFilterPattern::requiredCharacters(pattern), required);
    }

    // The letter runs every match contains, lower-cased; the same rule as
    // above: one piece too many loses a match.
    void requiredPieces_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("named fork") << QString::fromLatin1(kNamedFork) << QStringList{"namedfork"};
        QTest::newRow("short name: single characters only") << QString::fromLatin1(kShortName) << QStringList();
        QTest::newRow("temp file") << "^qt_temp\\.(.+)$" << QStringList{"qt_temp."};
        QTest::newRow("icon, upper case") << "^ICON\r$" << QStringList{"icon\r"};
        QTest::newRow("repeat splits a run") << "ab+c" << QStringList{"ab", "bc"};
        QTest::newRow("optional parts left out") << "xy(bc)?d{0,2}ez*w" << QStringList{"xy"};
        QTest::newRow("shared part of alternatives") << "x(abc|zabcd)y" << QStringList{"abc"};
        QTest::newRow("alternatives sharing nothing") << "ab|cd" << QStringList();
        QTest::newRow("look-ahead counts nothing") << "(?!tmp)file" << QStringList{"file"};
        QTest::newRow("class and dot break a run") << "ab[c]de.fg" << QStringList{"ab", "de", "fg"};
        QTest::newRow("not understood") << "a{b" << QStringList();
        QTest::newRow("count beyond any int") << "ab{4294967296}c" << QStringList{"ab", "bc"};
    }

    void requiredPieces()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, pieces);
        QCOMPARE(CFilterPattern::requiredPieces(pattern), pieces);
    }

    // Random patterns of the constructs the compiled engine takes, against
    // random texts of letters whose case partners are many (the long s and
    // "s", the Kelvin sign and "k", the micro sign and mu, the final sigma,
    // letters beyond the 16-bit range). Also the table's rows, and the
    // built-in patterns against random paths.
    void randomPatternsAgreeWithRegExp()
    {
        QRandomGenerator random(20121207);
        const QString letters = QString::fromUtf8("aksyzKSY0_./~ \u017f\u212a\u00b5\u039c\u03bc\u03c2\u03c3\u03a3"
                                                  "\u00e9\u00c9\u00df\u212b\u00e5\u01c5\u01c4\u0130\u0131i");
        QStringList characters;
        for (const QChar c : letters)
            characters << QString(c);
        characters << QString::fromUcs4(U"\U00010400") << QString::fromUcs4(U"\U00010428");
        const auto pick = [&](const QStringList& from) { return from.at(int(random.bounded(from.size()))); };
        const QStringList atoms{".", "\\w", "\\W", "\\s", "\\d", "\\.", "[a-z]", "[^s]", "[k-s]", "[^K]",
                                "[A-Z_0-9]", "[\u017f]", "[^\u212a]", "[\u00b5-\u03c3]", "[sk]"};
        const QStringList quantifiers{"", "", "", "*", "+", "?", "{0,2}", "{1}", "{2}"};
        std::function<QString(int)> pattern = [&](int depth) {
            QString out;
            const int pieces = 1 + int(random.bounded(4));
            for (int i = 0; i < pieces; ++i) {
                const quint32 kind = random.bounded(depth > 0 ? 10u : 8u);
                if (kind < 5)
                    out += QRegularExpression::escape(pick(characters));
                else if (kind < 8)
                    out += pick(atoms);
                else if (kind == 8)
                    out += QLatin1Char('(') + pattern(depth - 1) + QLatin1Char('|') + pattern(depth - 1) + QLatin1Char(')');
                else
                    out += QStringLiteral("(?!") + pattern(depth - 1) + QLatin1Char(')');
                out += pick(quantifiers);
            }
            return out;
        };
        const auto text = [&](int length) {
            QString out;
            for (int i = 0; i < length; ++i)
                out += pick(characters);
            return out;
        };
        const auto compare = [&](const QString& p, const QString& t) {
            QRegExp reference(p, Qt::CaseInsensitive, QRegExp::RegExp);
            const bool expected = reference.isValid() && reference.exactMatch(t);
            const CFilterPattern filterPattern(p);
            if (filterPattern.exactMatch(t) == expected)
                return true;
            qWarning("pattern \"%s\" text \"%s\": RegExp %d", qPrintable(p), qPrintable(t), int(expected));
            return false;
        };
        int differences = 0;
        int compiled = 0;
        for (int round = 0; round < 4000; ++round) {
            const QString p = pattern(2);
            compiled += CFilterPattern(p).isCompiled() ? 1 : 0;
            for (int i = 0; i < 20 && differences < 10; ++i)
                differences += compare(p, text(int(random.bounded(6u)))) ? 0 : 1;
        }
        for (const char* builtIn : {kShortName, kNamedFork}) {
            for (int i = 0; i < 2000 && differences < 10; ++i) {
                const QString path = QLatin1Char('/') + text(int(random.bounded(3u))) + QLatin1Char('/') +
                                     text(int(random.bounded(7u))) + QStringLiteral("~1") +
                                     (random.bounded(2u) ? QStringLiteral(".") + text(2) : QString());
                differences += compare(QLatin1String(builtIn), path) ? 0 : 1;
                differences += compare(QLatin1String(builtIn), path.toUpper()) ? 0 : 1;
            }
        }
        QCOMPARE(differences, 0);
        // Not a comparison of the RegExp engine with itself: the compiled one
        // decides for the patterns without such letters (about a fifth here).
        QVERIFY2(compiled > 500, qPrintable(QString::number(compiled)));
    }

    void neverMatchesWhenUnset()
    {
        const CFilterPattern unset;
        QVERIFY(!unset.isValid());
        QVERIFY(!unset.exactMatch(QString()));
        QVERIFY(!unset.exactMatch(QStringLiteral("a")));
    }
};

QTEST_GUILESS_MAIN(tst_CFilterPattern)
#include "tst_CFilterPattern.moc"
