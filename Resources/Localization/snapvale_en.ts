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
    <message id="MSG_COM_Loading">
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message id="MSG_COM_Load">
        <source>Loading pictures...</source>
        <translation>Loading pictures...</translation>
    </message>
    <message id="MSG_COM_Sync_ReadDataBase">
        <source>Reading the photo library...</source>
        <translation>Reading the photo library...</translation>
    </message>
    <message id="MSG_COM_Sync_CreatePlist">
        <source>Preparing the changes...</source>
        <translation>Preparing the changes...</translation>
    </message>
    <message id="MSG_COM_Sync_Message">
        <source>Connecting to the device...</source>
        <translation>Connecting to the device...</translation>
    </message>
    <message id="MSG_COM_Sync_SendMessage">
        <source>Sending the changes to the device...</source>
        <translation>Sending the changes to the device...</translation>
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
        <source>Transfer completed.</source>
        <translation>Transfer completed.</translation>
    </message>
    <message id="MSG_COM_Transfer_Failed">
        <source>The picture could not be transferred.</source>
        <translation>The picture could not be transferred.</translation>
    </message>
    <message id="MSG_COM_Deleting">
        <source>Deleting pictures...</source>
        <translation>Deleting pictures...</translation>
    </message>
    <message id="MSG_COM_Deleted">
        <source>Pictures deleted.</source>
        <translation>Pictures deleted.</translation>
    </message>
    <message id="MSG_SystemError_Unknown_Error">
        <source>An unexpected error occurred.</source>
        <translation>An unexpected error occurred.</translation>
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
</context>
</TS>
