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
    <message id="DeviceOptions_DeviceBaseInfo_CameraRoll">
        <source>Camera Roll</source>
        <translation>Camera Roll</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_PhotoLibrary">
        <source>Photo Library</source>
        <translation>Photo Library</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_PhotoStream">
        <source>Photo Stream</source>
        <translation>Photo Stream</translation>
    </message>
    <message id="DeviceOptions_AlbumButton_MyAlbums">
        <source>My Albums</source>
        <translation>My Albums</translation>
    </message>
    <message id="DeviceOptions_Title">
        <source>Overview</source>
        <translation>Overview</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_Capacity">
        <source>Capacity</source>
        <translation>Capacity</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_OtherUsed">
        <source>Other</source>
        <translation>Other</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_PhotoUsed">
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_Free">
        <source>Free</source>
        <translation>Free</translation>
    </message>
    <message id="DeviceOptions_DeviceBaseInfo_Unknown">
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message id="DeviceOptions_Page">
        <source>Page</source>
        <translation>Page</translation>
    </message>
    <message id="DeviceOptions_Page_Previous">
        <source>Previous pictures</source>
        <translation>Previous pictures</translation>
    </message>
    <message id="DeviceOptions_Page_Next">
        <source>Next pictures</source>
        <translation>Next pictures</translation>
    </message>
    <message id="DeviceOptions_No_Pictures">
        <source>There are no pictures on this device yet.</source>
        <translation>There are no pictures on this device yet.</translation>
    </message>
    <message id="Overview_Access_Refresh">
        <source>Reads the pictures on the device again</source>
        <translation>Reads the pictures on the device again</translation>
    </message>
    <message id="Overview_Access_Import">
        <source>Adds pictures from this computer to the device</source>
        <translation>Adds pictures from this computer to the device</translation>
    </message>
    <message id="Overview_Access_Export">
        <source>Copies chosen categories to a folder on this computer</source>
        <translation>Copies chosen categories to a folder on this computer</translation>
    </message>
    <message id="Overview_Access_Pictures">
        <source>Pictures: %1</source>
        <translation>Pictures: %1</translation>
    </message>
    <message id="Overview_Access_Picture">
        <source>Picture %1 of %2</source>
        <translation>Picture %1 of %2</translation>
    </message>
    <message id="Overview_Access_Video">
        <source>Video %1 of %2</source>
        <translation>Video %1 of %2</translation>
    </message>
    <message id="Overview_Access_Page">
        <source>Page %1 of %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message id="Overview_Access_Capacity">
        <source>Capacity %1: other %2, photos %3, free %4</source>
        <translation>Capacity %1: other %2, photos %3, free %4</translation>
    </message>
    <message id="USB_Device_Answer_Cut">
        <source>The device stopped in the middle of an answer (%1 of %2 came within %3). Unplug it and plug it in again.</source>
        <translation>The device stopped in the middle of an answer (%1 of %2 came within %3). Unplug it and plug it in again.</translation>
    </message>
    <message id="USB_Device_Answer_Too_Large">
        <source>The device sent a %1 answer; at most %2 is accepted. Unplug it and plug it in again.</source>
        <translation>The device sent a %1 answer; at most %2 is accepted. Unplug it and plug it in again.</translation>
    </message>
    <message id="USB_Device_Answer_Unreadable">
        <source>The device sent an answer that cannot be read. Unplug it and plug it in again.</source>
        <translation>The device sent an answer that cannot be read. Unplug it and plug it in again.</translation>
    </message>
    <message id="USB_Device_No_Answer">
        <source>The device did not answer within %1. Unplug it and plug it in again.</source>
        <translation>The device did not answer within %1. Unplug it and plug it in again.</translation>
    </message>
    <message id="photo_video_file">
        <source>Videos cannot be shown in the preview.</source>
        <translation>Videos cannot be shown in the preview.</translation>
    </message>
    <message id="NVXBrowser_Back">
        <source>Overview</source>
        <translation>Overview</translation>
    </message>
    <message id="NVXBrowser_Back_Tip">
        <source>Back to the device overview (Alt+Left)</source>
        <translation>Back to the device overview (Alt+Left)</translation>
    </message>
    <message id="NVXBrowser_Refresh_Failed">
        <source>The pictures could not be read again: %1</source>
        <translation>The pictures could not be read again: %1</translation>
    </message>
    <message id="MSG_COM_Close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="MSG_COM_Loading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="MSG_COM_Load">
        <source>Updating the picture list…</source>
        <translation>Updating the picture list…</translation>
    </message>
    <message id="MSG_COM_Confirm_Cancel_Progress">
        <source>Stop the transfer? Pictures already copied stay where they are.</source>
        <translation>Stop the transfer? Pictures already copied stay where they are.</translation>
    </message>
    <message id="MSG_COM_Cancelling">
        <source>Stopping after the current picture…</source>
        <translation>Stopping after the current picture…</translation>
    </message>
    <message id="MSG_COM_Copying_File_And_Filename">
        <source>Copying %1 of %2: %3</source>
        <translation>Copying %1 of %2: %3</translation>
    </message>
    <message id="MSG_COM_Copying_File">
        <source>Copying %1 of %2</source>
        <translation>Copying %1 of %2</translation>
    </message>
    <message id="MSG_COM_Copying_File_Progress">
        <source>%1% done</source>
        <translation>%1% done</translation>
    </message>
    <message id="MSG_COM_Transfer_Completed">
        <source>Transfer complete.</source>
        <translation>Transfer complete.</translation>
    </message>
    <message id="MSG_COM_Sync_ReadDataBase">
        <source>Reading the device's photo library…</source>
        <translation>Reading the device's photo library…</translation>
    </message>
    <message id="MSG_COM_Sync_CreatePlist">
        <source>Preparing the changes…</source>
        <translation>Preparing the changes…</translation>
    </message>
    <message id="MSG_COM_Sync_Message">
        <source>Waiting for the device…</source>
        <translation>Waiting for the device…</translation>
    </message>
    <message id="MSG_COM_Sync_SendMessage">
        <source>The device is applying the changes…</source>
        <translation>The device is applying the changes…</translation>
    </message>
    <message id="MSG_COM_Deleting">
        <source>Deleting pictures from the Camera Roll…</source>
        <translation>Deleting pictures from the Camera Roll…</translation>
    </message>
    <message id="MSG_COM_Deleted">
        <source>Pictures deleted.</source>
        <translation>Pictures deleted.</translation>
    </message>
    <message id="MSG_COM_Wait_TimedOut">
        <source>The device did not finish in time. Check it, then try again.</source>
        <translation>The device did not finish in time. Check it, then try again.</translation>
    </message>
    <message id="MSG_SystemError_Unknown_Error">
        <source>Something went wrong. Nothing more was changed on the device.</source>
        <translation>Something went wrong. Nothing more was changed on the device.</translation>
    </message>
    <message id="NVXTransResult_Result_Title">
        <source>Transfer finished</source>
        <translation>Transfer finished</translation>
    </message>
    <message id="NVXTransResult_AllSuccess_Content1">
        <source>All done:</source>
        <translation>All done:</translation>
    </message>
    <message id="NVXTransResult_AllSuccess_Content2">
        <source>transferred.</source>
        <translation>transferred.</translation>
    </message>
    <message id="NVXTransResult_SuccessAndSkip_Head">
        <source>Some pictures were not transferred</source>
        <translation>Some pictures were not transferred</translation>
    </message>
    <message id="NVXTransResult_SuccessAndSkip_Content1">
        <source>Transferred:</source>
        <translation>Transferred:</translation>
    </message>
    <message id="NVXTransResult_SuccessAndSkip_Content2">
        <source>· Skipped:</source>
        <translation>· Skipped:</translation>
    </message>
    <message id="NVXTransResult_SuccessAndSkip_Content3">
        <source>Open a count to see which pictures.</source>
        <translation>Open a count to see which pictures.</translation>
    </message>
    <message id="NVXTransResult_Item">
        <source>%1 item</source>
        <translation>%1 item</translation>
    </message>
    <message id="NVXTransResult_Items">
        <source>%1 items</source>
        <translation>%1 items</translation>
    </message>
    <message id="NVXTransResult_Nothing_Exported">
        <source>Nothing was exported.</source>
        <translation>Nothing was exported.</translation>
    </message>
    <message id="NVXTransResult_Nothing_Transferred">
        <source>Nothing was transferred.</source>
        <translation>Nothing was transferred.</translation>
    </message>
    <message id="NVXTransResult_Nothing_Empty">
        <source>There were no pictures to copy.</source>
        <translation>There were no pictures to copy.</translation>
    </message>
    <message id="NVXTransResult_Nothing_Cancelled">
        <source>It was cancelled before any picture was copied.</source>
        <translation>It was cancelled before any picture was copied.</translation>
    </message>
    <message id="NVXTransResult_Nothing_Failed">
        <source>No picture could be copied: %1</source>
        <translation>No picture could be copied: %1</translation>
    </message>
    <message id="NVXTransResult_Not_Transferred">
        <source>Not transferred:</source>
        <translation>Not transferred:</translation>
    </message>
    <message id="NVXTransResult_Saved_In">
        <source>Saved in %1</source>
        <translation>Saved in %1</translation>
    </message>
    <message id="NVXTransResult_Open_Folder">
        <source>Open Folder</source>
        <translation>Open Folder</translation>
    </message>
    <message id="NVXTransResult_Renamed_Head">
        <source>Saved under another name, because the name was taken:</source>
        <translation>Saved under another name, because the name was taken:</translation>
    </message>
    <message id="NVXTransResult_Renamed_Line">
        <source>%1 as %2</source>
        <translation>%1 as %2</translation>
    </message>
    <message id="NVXTransResult_Renamed_More">
        <source>and %1 more</source>
        <translation>and %1 more</translation>
    </message>
    <message id="TransResDetail_Column_Saved_As">
        <source>Saved as</source>
        <translation>Saved as</translation>
    </message>
    <message id="MSG_Size_Byte">
        <source>%1 byte</source>
        <translation>%1 byte</translation>
    </message>
    <message id="MSG_Size_Bytes">
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message id="MSG_Size_KB">
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message id="MSG_Size_MB">
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message id="MSG_Size_GB">
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message id="TransResDetail_Column_Name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="TransResDetail_Column_Status">
        <source>Result</source>
        <translation>Result</translation>
    </message>
    <message id="Picker_Resolution">
        <source>%1 × %2</source>
        <translation>%1 × %2</translation>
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
    <message id="MSG_Product_Start">
        <source>Starting Snapvale…</source>
        <translation>Starting Snapvale…</translation>
    </message>
    <message id="MSG_Product_Start_Load_Version">
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
    <message id="MSG_Product_Start_Load_Connected_Device">
        <source>Looking for a connected device…</source>
        <translation>Looking for a connected device…</translation>
    </message>
    <message id="MSG_Product_Start_Get_Photo_Data">
        <source>Reading the pictures on the device…</source>
        <translation>Reading the pictures on the device…</translation>
    </message>
    <message id="MainWindow_Menu_About">
        <source>About Snapvale</source>
        <translation>About Snapvale</translation>
    </message>
    <message id="MainWindow_Menu_Home">
        <source>Snapvale Home Page</source>
        <translation>Snapvale Home Page</translation>
    </message>
    <message id="MainWindow_Menu_OnlineHelp">
        <source>Online Guide</source>
        <translation>Online Guide</translation>
    </message>
    <message id="MainWindow_Menu_File">
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message id="MainWindow_Menu_Help">
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message id="MainWindow_Menu_Quit">
        <source>&amp;Quit</source>
        <translation>&amp;Quit</translation>
    </message>
    <message id="Home_Url">
        <source>https://www.norvix.com/snapvale/</source>
        <translation>https://www.norvix.com/snapvale/</translation>
    </message>
    <message id="Help_Url">
        <source>https://www.norvix.com/snapvale/guide/</source>
        <translation>https://www.norvix.com/snapvale/guide/</translation>
    </message>
    <message id="NVXNoconnect_Welcome">
        <source>Welcome to Snapvale</source>
        <translation>Welcome to Snapvale</translation>
    </message>
    <message id="NVXNoconnect_Connect_Showcase_Photo_Collection">
        <source>Browse every picture on your device</source>
        <translation>Browse every picture on your device</translation>
    </message>
    <message id="NVXNoconnect_Connect_Organize_Albums">
        <source>Keep them in order in albums</source>
        <translation>Keep them in order in albums</translation>
    </message>
    <message id="NVXNoconnect_Connect_Tranfer_Photos">
        <source>Copy pictures to this computer</source>
        <translation>Copy pictures to this computer</translation>
    </message>
    <message id="NVXNoconnect_Connect_Noconnect_Snapvale">
        <source>Connect an iPhone, iPad or iPod touch with its USB cable to begin.</source>
        <translation>Connect an iPhone, iPad or iPod touch with its USB cable to begin.</translation>
    </message>
    <message id="NVXNoconnect_Connect_Connecting">
        <source>Connecting to the device…</source>
        <translation>Connecting to the device…</translation>
    </message>
    <message id="NVXNoconnect_Connect_Loading_data">
        <source>Reading the pictures on the device…</source>
        <translation>Reading the pictures on the device…</translation>
    </message>
    <message id="NVXNoconnect_Connect_Preparing_View">
        <source>Preparing the view…</source>
        <translation>Preparing the view…</translation>
    </message>
    <message id="NVXNoconnect_Connect_Device_Database_Corrupted">
        <source>The photo library of this device could not be read. Take a picture with the device, then connect it again.</source>
        <translation>The photo library of this device could not be read. Take a picture with the device, then connect it again.</translation>
    </message>
    <message id="NVXNoconnect_Load_Failed">
        <source>The pictures on this device could not be read: %1</source>
        <translation>The pictures on this device could not be read: %1</translation>
    </message>
    <message id="NVXLibrary_May_Be_Incomplete">
        <source>Some pictures on this device may not be shown: the photo library could be read only in part.</source>
        <translation>Some pictures on this device may not be shown: the photo library could be read only in part.</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_Refresh">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_Delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_Export">
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_View">
        <source>Thumbnails</source>
        <translation>Thumbnails</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_List">
        <source>List</source>
        <translation>List</translation>
    </message>
    <message id="MSG_COM_No_Item_Selected">
        <source>No item is selected.</source>
        <translation>No item is selected.</translation>
    </message>
    <message id="MSG_COM_Confirm_Remove_Item_Single">
        <source>Delete the selected picture from the device?</source>
        <translation>Delete the selected picture from the device?</translation>
    </message>
    <message id="MSG_COM_Confirm_Remove_Item">
        <source>Delete the %1 selected pictures from the device?</source>
        <translation>Delete the %1 selected pictures from the device?</translation>
    </message>
    <message id="NVXBrowser_Empty_Category">
        <source>There are no pictures here.</source>
        <translation>There are no pictures here.</translation>
    </message>
    <message id="NVXBrowser_Title_Count">
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message id="NVXBrowser_Access_Grid">
        <source>Thumbnails</source>
        <translation>Thumbnails</translation>
    </message>
    <message id="NVXBrowser_Access_Grid_Tip">
        <source>The pictures as thumbnails. The arrow keys move, Space checks or unchecks a picture, Shift with an arrow key checks a range, Enter opens the preview.</source>
        <translation>The pictures as thumbnails. The arrow keys move, Space checks or unchecks a picture, Shift with an arrow key checks a range, Enter opens the preview.</translation>
    </message>
    <message id="NVXBrowser_Access_List">
        <source>Picture list</source>
        <translation>Picture list</translation>
    </message>
    <message id="NVXBrowser_Access_List_Tip">
        <source>The pictures as a list with name, time and size. The arrow keys move, Space checks or unchecks a picture, Shift with an arrow key checks a range, Enter opens the preview.</source>
        <translation>The pictures as a list with name, time and size. The arrow keys move, Space checks or unchecks a picture, Shift with an arrow key checks a range, Enter opens the preview.</translation>
    </message>
    <message id="NVXBrowser_Access_Albums">
        <source>Albums</source>
        <translation>Albums</translation>
    </message>
    <message id="NVXBrowser_Access_Albums_Tip">
        <source>The albums on the device. The arrow keys move, Space selects or unselects an album, Enter opens it.</source>
        <translation>The albums on the device. The arrow keys move, Space selects or unselects an album, Enter opens it.</translation>
    </message>
    <message id="NVXBrowser_Access_Status">
        <source>Selection</source>
        <translation>Selection</translation>
    </message>
    <message id="NVXBrowser_Access_Refresh_Tip">
        <source>Reads the pictures from the device again.</source>
        <translation>Reads the pictures from the device again.</translation>
    </message>
    <message id="NVXBrowser_Access_Export_Tip">
        <source>Copies the checked pictures into a folder on this computer.</source>
        <translation>Copies the checked pictures into a folder on this computer.</translation>
    </message>
    <message id="NVXBrowser_Access_Import_Tip">
        <source>Adds pictures from this computer to the device.</source>
        <translation>Adds pictures from this computer to the device.</translation>
    </message>
    <message id="NVXBrowser_Access_AddToAlbum_Tip">
        <source>Adds the checked pictures to albums.</source>
        <translation>Adds the checked pictures to albums.</translation>
    </message>
    <message id="NVXBrowser_Access_Delete_Tip">
        <source>Deletes the checked pictures from the device.</source>
        <translation>Deletes the checked pictures from the device.</translation>
    </message>
    <message id="NVXBrowser_Access_Grid_Button_Tip">
        <source>Shows the pictures as thumbnails.</source>
        <translation>Shows the pictures as thumbnails.</translation>
    </message>
    <message id="NVXBrowser_Access_List_Button_Tip">
        <source>Shows the pictures as a list.</source>
        <translation>Shows the pictures as a list.</translation>
    </message>
    <message id="NVXBrowser_Access_NewAlbum_Tip">
        <source>Makes a new album.</source>
        <translation>Makes a new album.</translation>
    </message>
    <message id="NVXBrowser_Access_Rename_Tip">
        <source>Renames the selected album.</source>
        <translation>Renames the selected album.</translation>
    </message>
    <message id="NVXBrowser_Access_ImportFolder_Tip">
        <source>Adds a folder of this computer to the device as a new album.</source>
        <translation>Adds a folder of this computer to the device as a new album.</translation>
    </message>
    <message id="NVXBrowser_Access_ExportAlbums_Tip">
        <source>Copies the selected albums into folders on this computer.</source>
        <translation>Copies the selected albums into folders on this computer.</translation>
    </message>
    <message id="NVXBrowser_Access_DeleteAlbums_Tip">
        <source>Deletes the selected albums from the device.</source>
        <translation>Deletes the selected albums from the device.</translation>
    </message>
    <message id="NVXBrowser_Tile_Size">
        <source>Thumbnail size</source>
        <translation>Thumbnail size</translation>
    </message>
    <message id="NVXBrowser_Access_Tile_Size_Tip">
        <source>Makes the thumbnails bigger or smaller (also Ctrl with the mouse wheel over the thumbnails).</source>
        <translation>Makes the thumbnails bigger or smaller (also Ctrl with the mouse wheel over the thumbnails).</translation>
    </message>
    <message id="NVXBrowser_Select_All">
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message id="NVXBrowser_Column_Image">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="NVXBrowser_Column_Name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="NVXBrowser_Column_Time">
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message id="NVXBrowser_Column_Size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="MainWindow_Menu_View">
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
    <message id="MainWindow_Menu_Edit">
        <source>&amp;Edit</source>
        <translation>&amp;Edit</translation>
    </message>
    <message id="MainWindow_Menu_Grid">
        <source>As &amp;Thumbnails</source>
        <translation>As &amp;Thumbnails</translation>
    </message>
    <message id="MainWindow_Menu_List">
        <source>As &amp;List</source>
        <translation>As &amp;List</translation>
    </message>
    <message id="MainWindow_Menu_Refresh">
        <source>&amp;Refresh</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message id="MainWindow_Menu_Overview">
        <source>Device &amp;Overview</source>
        <translation>Device &amp;Overview</translation>
    </message>
    <message id="MainWindow_Menu_Bigger">
        <source>&amp;Bigger Thumbnails</source>
        <translation>&amp;Bigger Thumbnails</translation>
    </message>
    <message id="MainWindow_Menu_Smaller">
        <source>&amp;Smaller Thumbnails</source>
        <translation>&amp;Smaller Thumbnails</translation>
    </message>
    <message id="MainWindow_Menu_SelectAll">
        <source>Select &amp;All</source>
        <translation>Select &amp;All</translation>
    </message>
    <message id="MainWindow_Menu_SelectNone">
        <source>Select &amp;None</source>
        <translation>Select &amp;None</translation>
    </message>
    <message id="MainWindow_Menu_Delete">
        <source>&amp;Delete…</source>
        <translation>&amp;Delete…</translation>
    </message>
    <message id="MainWindow_Menu_Rename">
        <source>&amp;Rename Album…</source>
        <translation>&amp;Rename Album…</translation>
    </message>
    <message id="MainWindow_Menu_Export">
        <source>&amp;Export…</source>
        <translation>&amp;Export…</translation>
    </message>
    <message id="MainWindow_Menu_Import">
        <source>&amp;Import…</source>
        <translation>&amp;Import…</translation>
    </message>
    <message id="MainWindow_Menu_NewAlbum">
        <source>&amp;New Album…</source>
        <translation>&amp;New Album…</translation>
    </message>
    <message id="NVXBrowser_Status_Count" numerus="yes">
        <source>%Ln picture(s)</source>
        <translation>
            <numerusform>%Ln picture</numerusform>
            <numerusform>%Ln pictures</numerusform>
        </translation>
    </message>
    <message id="NVXBrowser_Status_Selected" numerus="yes">
        <source>%Ln of %1 selected</source>
        <translation>
            <numerusform>%Ln of %1 selected</numerusform>
            <numerusform>%Ln of %1 selected</numerusform>
        </translation>
    </message>
    <message id="NVXBrowser_Access_Album_Count" numerus="yes">
        <source>%Ln album(s)</source>
        <translation>
            <numerusform>%Ln album</numerusform>
            <numerusform>%Ln albums</numerusform>
        </translation>
    </message>
    <message id="MSG_Function_Name_Prompt_NewAlbum">
        <source>New Album</source>
        <translation>New Album</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_Rename">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="MSG_COM_No_Item_Selected_Album_Only">
        <source>Select exactly one album.</source>
        <translation>Select exactly one album.</translation>
    </message>
    <message id="MSG_COM_No_Item_Selected_Album_Single">
        <source>Only albums from a computer can be renamed or deleted. Albums made on the device, Video and Panoramas cannot.</source>
        <translation>Only albums from a computer can be renamed or deleted. Albums made on the device, Video and Panoramas cannot.</translation>
    </message>
    <message id="MSG_COM_No_Item_Selected_Albums">
        <source>The selection holds albums made on the device, Video or Panoramas, which cannot be deleted. Select only albums from a computer.</source>
        <translation>The selection holds albums made on the device, Video or Panoramas, which cannot be deleted. Select only albums from a computer.</translation>
    </message>
    <message id="MSG_COM_Confirm_Remove_Album_Single">
        <source>Delete the album “%1” from the device? Its pictures that are in no other album are deleted from the device too.</source>
        <translation>Delete the album “%1” from the device? Its pictures that are in no other album are deleted from the device too.</translation>
    </message>
    <message id="MSG_COM_Confirm_Remove_Album">
        <source>Delete the %1 selected albums from the device? Their pictures that are in no other album are deleted from the device too.</source>
        <translation>Delete the %1 selected albums from the device? Their pictures that are in no other album are deleted from the device too.</translation>
    </message>
    <message id="NVXEdit_Confirm_Remove_Library_Item_Single">
        <source>Delete the selected picture from the device? It is removed from the Photo Library and from every album.</source>
        <translation>Delete the selected picture from the device? It is removed from the Photo Library and from every album.</translation>
    </message>
    <message id="NVXEdit_Confirm_Remove_Library_Item">
        <source>Delete the %1 selected pictures from the device? They are removed from the Photo Library and from every album.</source>
        <translation>Delete the %1 selected pictures from the device? They are removed from the Photo Library and from every album.</translation>
    </message>
    <message id="NVXEdit_Confirm_Remove_Album_Item_Single">
        <source>Delete the selected picture from the device? It is removed from the Photo Library and from every album, not only from “%1”.</source>
        <translation>Delete the selected picture from the device? It is removed from the Photo Library and from every album, not only from “%1”.</translation>
    </message>
    <message id="NVXEdit_Confirm_Remove_Album_Item">
        <source>Delete the %1 selected pictures from the device? They are removed from the Photo Library and from every album, not only from “%2”.</source>
        <translation>Delete the %1 selected pictures from the device? They are removed from the Photo Library and from every album, not only from “%2”.</translation>
    </message>
    <message id="NVXEdit_Read_Only_Device">
        <source>This device&apos;s pictures can be viewed and exported here, but not changed: changing them needs a sync service this program cannot use on a device connected by cable yet.</source>
        <translation>This device&apos;s pictures can be viewed and exported here, but not changed: changing them needs a sync service this program cannot use on a device connected by cable yet.</translation>
    </message>
    <message id="NVXEdit_Failed">
        <source>The device did not take the change.</source>
        <translation>The device did not take the change.</translation>
    </message>
    <message id="NVXEdit_Cancelled">
        <source>The change was cancelled. The pictures and albums shown are read from the device again.</source>
        <translation>The change was cancelled. The pictures and albums shown are read from the device again.</translation>
    </message>
    <message id="NVXEdit_Failed_Unknown">
        <source>The reason is not known.</source>
        <translation>The reason is not known.</translation>
    </message>
    <message id="NVXEdit_New_Album_Pending">
        <source>The new album “%1” is not on the device yet: import pictures into it first.</source>
        <translation>The new album “%1” is not on the device yet: import pictures into it first.</translation>
    </message>
    <message id="NVXEdit_New_Album_Name">
        <source>New Album</source>
        <translation>New Album</translation>
    </message>
    <message id="NVXAlbums_Video">
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message id="NVXAlbums_Panoramas">
        <source>Panoramas</source>
        <translation>Panoramas</translation>
    </message>
    <message id="NVXAlbums_Count">
        <source>%1 Photos</source>
        <translation>%1 Photos</translation>
    </message>
    <message id="NVXAlbums_Count_Single">
        <source>1 Photo</source>
        <translation>1 Photo</translation>
    </message>
    <message id="NVXAlbums_Empty">
        <source>There are no albums on this device yet.
Make one with New Album, or import a folder as an album.</source>
        <translation>There are no albums on this device yet.
Make one with New Album, or import a folder as an album.</translation>
    </message>
    <message id="Add_To_Album_Info">
        <source>Pictures can be added only to albums from a computer that already hold pictures, and this device has none.</source>
        <translation>Pictures can be added only to albums from a computer that already hold pictures, and this device has none.</translation>
    </message>
    <message id="MSG_COM_Transfer_Failed">
        <source>The picture could not be transferred.</source>
        <translation>The picture could not be transferred.</translation>
    </message>
    <message id="MSG_TranResult_Success">
        <source>Transferred.</source>
        <translation>Transferred.</translation>
    </message>
    <message id="MSG_TranResult_Cancelled">
        <source>Cancelled or not found on the device.</source>
        <translation>Cancelled or not found on the device.</translation>
    </message>
    <message id="TransResDetail_State_Success">
        <source>Succeeded</source>
        <translation>Succeeded</translation>
    </message>
    <message id="TransResDetail_State_Failed">
        <source>Not transferred</source>
        <translation>Not transferred</translation>
    </message>
    <message id="TransResDetail_State_Error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="TransResDetail_State_Ignore">
        <source>Ignored</source>
        <translation>Ignored</translation>
    </message>
    <message id="TransResDetail_State_Exist">
        <source>Already present</source>
        <translation>Already present</translation>
    </message>
    <message id="TransResDetail_State_NotExist">
        <source>Not found</source>
        <translation>Not found</translation>
    </message>
    <message id="TransResDetail_State_TransNotSupport">
        <source>Not supported</source>
        <translation>Not supported</translation>
    </message>
    <message id="NVXTrans_Check_Update_Notes_Title">
        <source>What’s new:</source>
        <translation>What’s new:</translation>
    </message>
    <message id="NVXTrans_Check_Update_Download">
        <source>Open Download Page</source>
        <translation>Open Download Page</translation>
    </message>
    <message id="NVXTrans_Check_Update_Close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="NVXTrans_Check_Update_No_Date">
        <source>date not given</source>
        <translation>date not given</translation>
    </message>
    <message id="MainWindow_Menu_CheckUpdates">
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="MainWindow_Menu_CheckUpdatesAutomatically">
        <source>Check for Updates Automatically</source>
        <translation>Check for Updates Automatically</translation>
    </message>
    <message id="MainWindow_Menu_SendDiagnostics">
        <source>Create Diagnostics Package…</source>
        <translation>Create Diagnostics Package…</translation>
    </message>
    <message id="SendLog_Title">
        <source>Diagnostics Package</source>
        <translation>Diagnostics Package</translation>
    </message>
    <message id="SendLog_Intro">
        <source>Snapvale packs these files into a zip archive on this computer. Nothing is sent anywhere: you decide whether to send it to support.</source>
        <translation>Snapvale packs these files into a zip archive on this computer. Nothing is sent anywhere: you decide whether to send it to support.</translation>
    </message>
    <message id="SendLog_Item_Report">
        <source>A report of this program, this computer and the connected devices</source>
        <translation>A report of this program, this computer and the connected devices</translation>
    </message>
    <message id="SendLog_Item_Logs">
        <source>The program’s log files: %1 (%2)</source>
        <translation>The program’s log files: %1 (%2)</translation>
    </message>
    <message id="SendLog_Item_Settings">
        <source>The settings file</source>
        <translation>The settings file</translation>
    </message>
    <message id="SendLog_Item_Sync">
        <source>The last sync description of each device</source>
        <translation>The last sync description of each device</translation>
    </message>
    <message id="SendLog_Item_Database">
        <source>Include the photo database working copy (%1)</source>
        <translation>Include the photo database working copy (%1)</translation>
    </message>
    <message id="SendLog_Item_No_Database">
        <source>Include the photo database working copy (none on this computer)</source>
        <translation>Include the photo database working copy (none on this computer)</translation>
    </message>
    <message id="SendLog_Database_Note">
        <source>The photo database holds the names, dates and places of your pictures. Include it only when support asks for it.</source>
        <translation>The photo database holds the names, dates and places of your pictures. Include it only when support asks for it.</translation>
    </message>
    <message id="SendLog_Identifiers_Shortened">
        <source>Device serial numbers are shortened to their last four characters, and your user name is not written.</source>
        <translation>Device serial numbers are shortened to their last four characters, and your user name is not written.</translation>
    </message>
    <message id="SendLog_Where">
        <source>The archive is saved as LogFile.zip in %1.</source>
        <translation>The archive is saved as LogFile.zip in %1.</translation>
    </message>
    <message id="SendLog_Create">
        <source>Create Package</source>
        <translation>Create Package</translation>
    </message>
    <message id="SendLog_Packing">
        <source>Creating the diagnostics package…</source>
        <translation>Creating the diagnostics package…</translation>
    </message>
    <message id="SendLog_Packed">
        <source>The diagnostics package is ready.</source>
        <translation>The diagnostics package is ready.</translation>
    </message>
    <message id="SendLog_Failed_Short">
        <source>The diagnostics package could not be created.</source>
        <translation>The diagnostics package could not be created.</translation>
    </message>
    <message id="SendLog_Done">
        <source>The diagnostics package is saved as %1.</source>
        <translation>The diagnostics package is saved as %1.</translation>
    </message>
    <message id="SendLog_Failed">
        <source>The diagnostics package could not be created. Nothing was saved.</source>
        <translation>The diagnostics package could not be created. Nothing was saved.</translation>
    </message>
    <message id="import_option">
        <source>How do you want to import?</source>
        <translation>How do you want to import?</translation>
    </message>
    <message id="import_option_checkbox_1">
        <source>Import pictures</source>
        <translation>Import pictures</translation>
    </message>
    <message id="import_option_checkbox_2">
        <source>Import a folder</source>
        <translation>Import a folder</translation>
    </message>
    <message id="import_option_checkbox_3">
        <source>Include its subfolders</source>
        <translation>Include its subfolders</translation>
    </message>
    <message id="import_option_checkbox_4">
        <source>Make an album of each folder</source>
        <translation>Make an album of each folder</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_Import">
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message id="MSG_Function_Name_Prompt_AddToAlbum">
        <source>Add to album</source>
        <translation>Add to album</translation>
    </message>
    <message id="MSG_COM_Preparing_Data">
        <source>Preparing %1 of %2 pictures…</source>
        <translation>Preparing %1 of %2 pictures…</translation>
    </message>
    <message id="MSG_COM_Prepared_Data">
        <source>%1 pictures selected</source>
        <translation>%1 pictures selected</translation>
    </message>
    <message id="MSG_COM_Prepared_Zore_Data">
        <source>No picture selected</source>
        <translation>No picture selected</translation>
    </message>
    <message id="MSG_COM_Transfer_Info">
        <source>At most 1000 pictures can be imported at once. The first 1000 are offered.</source>
        <translation>At most 1000 pictures can be imported at once. The first 1000 are offered.</translation>
    </message>
    <message id="AlbumNameView_Importalbum_notFound">
        <source>No picture that can be imported was found.</source>
        <translation>No picture that can be imported was found.</translation>
    </message>
    <message id="Picker_Listing_Folder">
        <source>Looking for pictures in the folder…</source>
        <translation>Looking for pictures in the folder…</translation>
    </message>
    <message id="Picker_Column_Image">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="Picker_Column_Name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="Picker_Column_Resolution">
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message id="Picker_Column_Size">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="Picker_Filter_Pictures">
        <source>Pictures</source>
        <translation>Pictures</translation>
    </message>
    <message id="Picker_Filter_All">
        <source>All files</source>
        <translation>All files</translation>
    </message>
    <message id="export_option">
        <source>Export these categories:</source>
        <translation>Export these categories:</translation>
    </message>
    <message id="export_option_output">
        <source>To this folder:</source>
        <translation>To this folder:</translation>
    </message>
    <message id="export_option_checkbox_1">
        <source>Camera Roll (%1)</source>
        <translation>Camera Roll (%1)</translation>
    </message>
    <message id="export_option_checkbox_2">
        <source>Photo Library (%1)</source>
        <translation>Photo Library (%1)</translation>
    </message>
    <message id="export_option_checkbox_3">
        <source>Photo Stream (%1)</source>
        <translation>Photo Stream (%1)</translation>
    </message>
    <message id="export_option_browse">
        <source>Browse…</source>
        <translation>Browse…</translation>
    </message>
    <message id="export_option_no_folder">
        <source>Choose the folder to export into.</source>
        <translation>Choose the folder to export into.</translation>
    </message>
    <message id="export_option_folder_missing">
        <source>The export folder no longer exists. Choose another folder.</source>
        <translation>The export folder no longer exists. Choose another folder.</translation>
    </message>
    <message id="export_option_folder_unwritable">
        <source>The export folder cannot be written to. Choose another folder.</source>
        <translation>The export folder cannot be written to. Choose another folder.</translation>
    </message>
    <message id="Rename_option">
        <source>Album name:</source>
        <translation>Album name:</translation>
    </message>
    <message id="Rename_Problem_Empty">
        <source>Enter a name.</source>
        <translation>Enter a name.</translation>
    </message>
    <message id="Rename_Problem_Slash">
        <source>A name cannot contain a slash or a backslash.</source>
        <translation>A name cannot contain a slash or a backslash.</translation>
    </message>
    <message id="Rename_Problem_Character">
        <source>A name cannot contain line breaks or control characters.</source>
        <translation>A name cannot contain line breaks or control characters.</translation>
    </message>
    <message id="Rename_Problem_Dots">
        <source>A name cannot be "." or "..".</source>
        <translation>A name cannot be "." or "..".</translation>
    </message>
    <message id="Rename_Problem_Long">
        <source>A name can have at most %1 characters.</source>
        <translation>A name can have at most %1 characters.</translation>
    </message>
    <message id="Rename_Problem_Taken">
        <source>Another album is already named "%1".</source>
        <translation>Another album is already named "%1".</translation>
    </message>
    <message id="NVXAlbums_Rename_Not_Possible">
        <source>Albums made on the device, Video and Panoramas cannot be renamed.</source>
        <translation>Albums made on the device, Video and Panoramas cannot be renamed.</translation>
    </message>
    <message id="NVXAlbums_Delete_Not_Possible">
        <source>Albums made on the device, Video and Panoramas cannot be deleted here.</source>
        <translation>Albums made on the device, Video and Panoramas cannot be deleted here.</translation>
    </message>
    <message id="addToAlubm_option">
        <source>Add the pictures to these albums:</source>
        <translation>Add the pictures to these albums:</translation>
    </message>
    <message id="Access_Button_Confirm">
        <source>Carries out what the window asks and closes it</source>
        <translation>Carries out what the window asks and closes it</translation>
    </message>
    <message id="Access_Button_Close">
        <source>Closes the window</source>
        <translation>Closes the window</translation>
    </message>
    <message id="Access_Button_Cancel">
        <source>Closes the window without doing anything</source>
        <translation>Closes the window without doing anything</translation>
    </message>
    <message id="NVXBrowser_Access_Select_All_Tip">
        <source>Ticks or unticks every picture of the list</source>
        <translation>Ticks or unticks every picture of the list</translation>
    </message>
    <message id="Preview_Access_Strip_Tile">
        <source>Shows %1 in the preview</source>
        <translation>Shows %1 in the preview</translation>
    </message>
    <message id="Preview_Access_Strip">
        <source>Film Strip</source>
        <translation>Film Strip</translation>
    </message>
    <message id="Preview_Access_Strip_Tip">
        <source>Shows or hides the film strip of the pictures around this one</source>
        <translation>Shows or hides the film strip of the pictures around this one</translation>
    </message>
    <message id="Preview_Access_Export">
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message id="Preview_Access_Export_Tip">
        <source>Copies this picture to a folder on this computer</source>
        <translation>Copies this picture to a folder on this computer</translation>
    </message>
    <message id="Preview_Access_Turn_Left">
        <source>Turn Left</source>
        <translation>Turn Left</translation>
    </message>
    <message id="Preview_Access_Turn_Left_Tip">
        <source>Turns the picture a quarter to the left</source>
        <translation>Turns the picture a quarter to the left</translation>
    </message>
    <message id="Preview_Access_Previous">
        <source>Previous</source>
        <translation>Previous</translation>
    </message>
    <message id="Preview_Access_Previous_Tip">
        <source>Shows the previous picture</source>
        <translation>Shows the previous picture</translation>
    </message>
    <message id="Preview_Access_Next">
        <source>Next</source>
        <translation>Next</translation>
    </message>
    <message id="Preview_Access_Next_Tip">
        <source>Shows the next picture</source>
        <translation>Shows the next picture</translation>
    </message>
    <message id="Preview_Access_Turn_Right">
        <source>Turn Right</source>
        <translation>Turn Right</translation>
    </message>
    <message id="Preview_Access_Turn_Right_Tip">
        <source>Turns the picture a quarter to the right</source>
        <translation>Turns the picture a quarter to the right</translation>
    </message>
    <message id="Preview_Access_Zoom_Out">
        <source>Zoom Out</source>
        <translation>Zoom Out</translation>
    </message>
    <message id="Preview_Access_Zoom_Out_Tip">
        <source>Shows the picture smaller</source>
        <translation>Shows the picture smaller</translation>
    </message>
    <message id="Preview_Access_Fit">
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message id="Preview_Access_Fit_Tip">
        <source>Fits the whole picture into the window</source>
        <translation>Fits the whole picture into the window</translation>
    </message>
    <message id="Preview_Access_Actual_Size">
        <source>Actual Size</source>
        <translation>Actual Size</translation>
    </message>
    <message id="Preview_Access_Actual_Size_Tip">
        <source>Shows the picture at its own size</source>
        <translation>Shows the picture at its own size</translation>
    </message>
    <message id="Preview_Access_Zoom_In">
        <source>Zoom In</source>
        <translation>Zoom In</translation>
    </message>
    <message id="Preview_Access_Zoom_In_Tip">
        <source>Shows the picture larger</source>
        <translation>Shows the picture larger</translation>
    </message>
    <message id="AddToAlbum_Access_Album_Tip">
        <source>When ticked, the pictures are added to this album</source>
        <translation>When ticked, the pictures are added to this album</translation>
    </message>
    <message id="AddToAlbum_Access_Albums">
        <source>Albums</source>
        <translation>Albums</translation>
    </message>
    <message id="AddToAlbum_Access_Albums_Tip">
        <source>The albums the pictures can be added to</source>
        <translation>The albums the pictures can be added to</translation>
    </message>
    <message id="Export_Access_Category_Tip">
        <source>When ticked, the pictures of this category are copied</source>
        <translation>When ticked, the pictures of this category are copied</translation>
    </message>
    <message id="Export_Access_Folder_Tip">
        <source>The folder on this computer the pictures are copied to</source>
        <translation>The folder on this computer the pictures are copied to</translation>
    </message>
    <message id="Export_Access_Browse_Tip">
        <source>Chooses the folder the pictures are copied to</source>
        <translation>Chooses the folder the pictures are copied to</translation>
    </message>
    <message id="Import_Access_Pictures_Tip">
        <source>Chooses single pictures on this computer to add to the device</source>
        <translation>Chooses single pictures on this computer to add to the device</translation>
    </message>
    <message id="Import_Access_Folder_Tip">
        <source>Chooses a folder on this computer whose pictures are added to the device</source>
        <translation>Chooses a folder on this computer whose pictures are added to the device</translation>
    </message>
    <message id="Import_Access_Subfolders_Tip">
        <source>Also adds the pictures of the folder's subfolders</source>
        <translation>Also adds the pictures of the folder's subfolders</translation>
    </message>
    <message id="Import_Access_Albums_Tip">
        <source>Makes an album on the device for each subfolder</source>
        <translation>Makes an album on the device for each subfolder</translation>
    </message>
    <message id="Rename_Access_Field_Tip">
        <source>The new name; a name may not be empty, hold a slash or be taken</source>
        <translation>The new name; a name may not be empty, hold a slash or be taken</translation>
    </message>
    <message id="Picker_Access_List">
        <source>Pictures to import</source>
        <translation>Pictures to import</translation>
    </message>
    <message id="Picker_Access_List_Tip">
        <source>The pictures found; the ticked ones are added to the device</source>
        <translation>The pictures found; the ticked ones are added to the device</translation>
    </message>
    <message id="Progress_Access_Cancel_Tip">
        <source>Stops the transfer after asking</source>
        <translation>Stops the transfer after asking</translation>
    </message>
    <message id="Progress_Access_Stop_Tip">
        <source>Stops the transfer</source>
        <translation>Stops the transfer</translation>
    </message>
    <message id="Progress_Access_Go_On_Tip">
        <source>Goes on with the transfer</source>
        <translation>Goes on with the transfer</translation>
    </message>
    <message id="Result_Access_Open_Folder_Tip">
        <source>Shows the folder the pictures were copied to</source>
        <translation>Shows the folder the pictures were copied to</translation>
    </message>
    <message id="Result_Access_Summary_Tip">
        <source>What was transferred and what was not; the counts open the list of pictures</source>
        <translation>What was transferred and what was not; the counts open the list of pictures</translation>
    </message>
    <message id="Result_Access_Items">
        <source>Pictures</source>
        <translation>Pictures</translation>
    </message>
    <message id="Result_Access_Items_Tip">
        <source>Each picture with what became of it</source>
        <translation>Each picture with what became of it</translation>
    </message>
    <message id="SendLog_Access_Create_Tip">
        <source>Makes the diagnostics package in a folder on this computer</source>
        <translation>Makes the diagnostics package in a folder on this computer</translation>
    </message>
    <message id="SendLog_Access_Database">
        <source>Photo database</source>
        <translation>Photo database</translation>
    </message>
    <message id="SendLog_Access_Database_Tip">
        <source>When ticked, a working copy of the device's photo database goes into the package</source>
        <translation>When ticked, a working copy of the device's photo database goes into the package</translation>
    </message>
    <message id="Update_Access_Download_Tip">
        <source>Opens the download page of the new version in the web browser</source>
        <translation>Opens the download page of the new version in the web browser</translation>
    </message>
    <message id="About_Access_Link_Tip">
        <source>Opens the page in the web browser</source>
        <translation>Opens the page in the web browser</translation>
    </message>
    <message id="Overview_Access_View_Tip">
        <source>The device's name, capacity and picture categories; Tab reaches its buttons</source>
        <translation>The device's name, capacity and picture categories; Tab reaches its buttons</translation>
    </message>
</context>
</TS>
