#include "builds/flow/FlowSetup.h"

#include <QString>
#include <memory>

#include "builds/flow/FlowSetupTab.h"
#include "logger/windows/SystemMsgBox.h"

namespace flow {

SetupEditorBuild SetupEditorBuildOf(std::array<int, 3> version) {
    auto plainBox = [](const std::string& prompt, long style, const std::string& title) {
        return SystemMsgBox(prompt, style, title);
    };
    SetupEditorBuild build;
    build.caption = QString::fromLatin1(kSetupCaption);
    build.program = kSetupProgramName;
    build.version = version;
    build.makeTab = [](frmSetup& editor, QWidget* pageArea) -> std::unique_ptr<SetupTab> {
        return std::make_unique<FlowSetupTab>(editor, pageArea);
    };
    build.messageBox = plainBox;
    build.saveFileTitle = "Save Setup";
    build.loadFileTitle = "Load Setup";
    build.twelveHourClock = true;
    build.alarmAfternoon = AfternoonHours::ThirteenTo23;
    build.helpFile = "TavimoFlowMonitor.chm";
    CalibrationPageStyle& page = build.calibration;
    page.fixedCaptions = true;
    page.back = QStringLiteral("< &Back");
    page.next = QStringLiteral("&Next >");
    page.cancel = QStringLiteral("Cancel");
    // Next keeps its caption on the high steps; the low value and the low
    // raw count name it "Next" and "Finish".
    page.nextOnStep = {QString(), QString(), QStringLiteral("Next"), QStringLiteral("Finish")};
    page.helpButton = true;
    page.messageBox = plainBox;
    return build;
}

void RunSetupEditor(QWidget* owner, std::array<int, 3> version) { ::RunSetupEditor(owner, SetupEditorBuildOf(version)); }

} // namespace flow
