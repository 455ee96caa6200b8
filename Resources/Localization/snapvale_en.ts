<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="MSG_COM_Confirm_OK">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="MSG_COM_Confirm_Cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="NoconectView_Need_Passcode">
        <source>The device is locked with a passcode. Unlock it, then connect it again.</source>
        <translation>The device is locked with a passcode. Unlock it, then connect it again.</translation>
    </message>
    <message id="NVXNoconnect_Warning">
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
    <message id="Device_Volum_Shortage">
        <source>There is not enough free space on the device for the pictures to import. Free some space on the device, then try again.</source>
        <translation>There is not enough free space on the device for the pictures to import. Free some space on the device, then try again.</translation>
    </message>
    <message id="UpdateFile_Url">
        <source>https://updates.snapvale.invalid/snapvale/release.plist</source>
        <translation>https://updates.snapvale.invalid/snapvale/release.plist</translation>
    </message>
    <message id="Update_FileName">
        <source>release.plist</source>
        <translation>release.plist</translation>
    </message>
    <message id="Download_Url">
        <source>https://www.snapvale.invalid/download</source>
        <translation>https://www.snapvale.invalid/download</translation>
    </message>
    <message id="NVXTrans_Check_Update_Update_Wait">
        <source>Checking for a newer version…</source>
        <translation>Checking for a newer version…</translation>
    </message>
    <message id="NVXTrans_Check_Update_Version">
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message id="NVXTrans_Check_Update_Uptodate">
        <source>%1 is up to date.</source>
        <translation>%1 is up to date.</translation>
    </message>
    <message id="NVXTrans_Check_Update_Failed_Get_Update">
        <source>%1 could not find out whether a newer version exists. Check the network connection and try again later.</source>
        <translation>%1 could not find out whether a newer version exists. Check the network connection and try again later.</translation>
    </message>
    <message id="NVXTrans_Check_Update_Should_Update">
        <source>A newer version of %1 is available. You can download it from the download page.</source>
        <translation>A newer version of %1 is available. You can download it from the download page.</translation>
    </message>
    <message id="NVXTrans_Check_Update_Must_Update">
        <source>An important update of %1 is available. Please install it soon.</source>
        <translation>An important update of %1 is available. Please install it soon.</translation>
    </message>
    <message id="NVXTrans_Check_Update_Found_New_Version">
        <source>New version %1 (released %2)</source>
        <translation>New version %1 (released %2)</translation>
    </message>
    <message id="MainWindow_CheckUpdate">
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message id="About_Copyright">
        <source>Snapvale manages the pictures on an iPhone, iPad or iPod touch from a Linux desktop.</source>
        <translation>Snapvale manages the pictures on an iPhone, iPad or iPod touch from a Linux desktop.</translation>
    </message>
    <message id="NVXTrans_About_Support">
        <source>Support: </source>
        <translation>Support: </translation>
    </message>
    <message id="NVXTrans_About_Support_String">
        <source>www.snapvale.invalid/support</source>
        <translation>www.snapvale.invalid/support</translation>
    </message>
    <message id="NVXTrans_About_Support_URL">
        <source>https://www.snapvale.invalid/support</source>
        <translation>https://www.snapvale.invalid/support</translation>
    </message>
    <message id="NVXTrans_About_Home">
        <source>Home page: </source>
        <translation>Home page: </translation>
    </message>
    <message id="NVXTrans_About_Home_String">
        <source>www.snapvale.invalid</source>
        <translation>www.snapvale.invalid</translation>
    </message>
    <message id="NVXTrans_About_Home_URL">
        <source>https://www.snapvale.invalid/</source>
        <translation>https://www.snapvale.invalid/</translation>
    </message>
    <message id="NVXTrans_About_Version">
        <source>Version</source>
        <translation>Version</translation>
    </message>
</context>
</TS>
