// The programs' pictures: one a program, whole at every size, and told apart.
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <string>

#include "platform/gui/ProgramIcon.h"

namespace program_icon_test {

namespace {

using platform::Program;

int OpaquePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255) ++n;
    return n;
}

TEST(ProgramIcon, FileNamesAreTheProgramsNames) {
    EXPECT_STREQ(platform::ProgramFileName(Program::DOMonitor), "TavimoDOMonitor");
    EXPECT_STREQ(platform::ProgramFileName(Program::LoggerII), "TavimoLoggerII");
    EXPECT_STREQ(platform::ProgramFileName(Program::FlowMonitor), "TavimoFlowMonitor");
    EXPECT_STREQ(platform::ProgramFileName(Program::Access), "TavimoAccess");
}

// A square tile with rounded corners: the corners show the ground, the
// middle is covered, at every size.
TEST(ProgramIcon, EverySizeIsARoundedTile) {
    for (Program program : platform::kPrograms) {
        for (int size : platform::kProgramIconSizes) {
            SCOPED_TRACE(std::string(platform::ProgramFileName(program)) + " at " + std::to_string(size));
            const QImage image = platform::DrawProgramIcon(program, size);
            ASSERT_EQ(image.size(), QSize(size, size));
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0);
            EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
            EXPECT_GT(OpaquePixels(image), size * size * 6 / 10);
        }
    }
}

// No two programs look alike, also at the smallest size of a window frame.
TEST(ProgramIcon, TheProgramsAreToldApart) {
    for (int size : platform::kProgramIconSizes) {
        for (Program a : platform::kPrograms) {
            for (Program b : platform::kPrograms) {
                if (a == b) continue;
                EXPECT_NE(platform::DrawProgramIcon(a, size), platform::DrawProgramIcon(b, size))
                    << platform::ProgramFileName(a) << " and " << platform::ProgramFileName(b) << " at " << size;
            }
        }
    }
}

// The window icon holds the drawn picture at each size, and the application
// hands it to windows that set none of their own.
TEST(ProgramIcon, SetProgramIconGivesTheApplicationThePicture) {
    for (Program program : platform::kPrograms) {
        SCOPED_TRACE(platform::ProgramFileName(program));
        platform::SetProgramIcon(program);
        const QIcon icon = QGuiApplication::windowIcon();
        ASSERT_EQ(icon.availableSizes().size(), static_cast<qsizetype>(std::size(platform::kProgramIconSizes)));
        for (int size : platform::kProgramIconSizes) {
            const QImage shown = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(shown, platform::DrawProgramIcon(program, size)) << "at " << size;
        }
    }
    QGuiApplication::setWindowIcon(QIcon());
}

} // namespace

}  // namespace program_icon_test
