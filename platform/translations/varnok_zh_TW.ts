<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>varnok::cds::File</name>
    <message>
        <source>Cannot open file %1: %2</source>
        <translation>無法開啟檔案 %1：%2</translation>
    </message>
    <message>
        <source>Cannot read file %1: %2</source>
        <translation>無法讀取檔案 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write file %1: %2</source>
        <translation>無法寫入檔案 %1：%2</translation>
    </message>
</context>
<context>
    <name>varnok::data::Connection</name>
    <message>
        <source>Connection is not open</source>
        <translation>尚未連線到資料庫..!</translation>
    </message>
    <message>
        <source>A transaction is already active</source>
        <translation>已有一筆交易正在進行..!</translation>
    </message>
</context>
<context>
    <name>varnok::data::DataSet</name>
    <message>
        <source>Dataset not in edit or insert mode</source>
        <translation>資料不在新增或修改狀態..!</translation>
    </message>
    <message>
        <source>Cannot perform this operation on a closed dataset</source>
        <translation>資料尚未開啟，無法執行這項操作..!</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an empty dataset</source>
        <translation>沒有資料，無法執行這項操作..!</translation>
    </message>
    <message>
        <source>Cannot perform this operation on an open dataset</source>
        <translation>資料已開啟，無法執行這項操作..!</translation>
    </message>
    <message>
        <source>Field &apos;%1&apos; not found</source>
        <translation>找不到欄位「%1」..!</translation>
    </message>
    <message>
        <source>Record not found or changed by another user</source>
        <translation>找不到這筆資料，或已被其他人修改..!</translation>
    </message>
    <message>
        <source>Cannot modify a read-only dataset</source>
        <translation>資料唯讀，不能修改..!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid floating point value</source>
        <translation>「%1」不是有效的數字..!</translation>
    </message>
    <message>
        <source>Must apply updates before refreshing data</source>
        <translation>資料尚未存檔，請先存檔再更新..!</translation>
    </message>
    <message>
        <source>Missing data provider or data packet</source>
        <translation>沒有資料來源，無法執行這項操作..!</translation>
    </message>
</context>
<context>
    <name>varnok::data::SqlProvider</name>
    <message>
        <source>More than one record changed: the row is not unique</source>
        <translation>一次改到多筆資料，這筆資料無法單獨辨識..!</translation>
    </message>
    <message>
        <source>Unable to find the table to update</source>
        <translation>找不到要更新的資料表..!</translation>
    </message>
    <message>
        <source>No SQL statement available</source>
        <translation>沒有可執行的查詢..!</translation>
    </message>
</context>
<context>
    <name>varnok::data::SystemReason</name>
    <message>
        <source>Permission denied</source>
        <translation>沒有存取權限</translation>
    </message>
    <message>
        <source>Operation not permitted</source>
        <translation>不允許這項操作</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>沒有這個檔案或資料夾</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>路徑中有一項不是資料夾</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>這是資料夾，不是檔案</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>檔案系統是唯讀的</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>磁碟空間已滿</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>超過磁碟配額</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>磁碟讀寫錯誤</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>檔名太長</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>連結的層數太多</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>檔案正在使用中</translation>
    </message>
    <message>
        <source>it is a link to a file that is not there</source>
        <translation>這是連結，它指向的檔案不存在</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>不是一般檔案</translation>
    </message>
    <message>
        <source>it is %1 bytes, larger than the %2 allowed</source>
        <translation>檔案有 %1 位元組，超過上限 %2 位元組</translation>
    </message>
    <message>
        <source>it is larger than %1 bytes</source>
        <translation>檔案超過 %1 位元組</translation>
    </message>
</context>
<context>
    <name>varnok::documents::Numbering</name>
    <message>
        <source>No document number is left for the date %1: it already has document %2</source>
        <translation>日期 %1 已沒有可用的單號：單號已編到 %2..!</translation>
    </message>
</context>
<context>
    <name>varnok::host</name>
    <message>
        <source>The window could not be opened:</source>
        <translation>視窗無法開啟：</translation>
    </message>
    <message>
        <source>Workstation folder: %1</source>
        <translation>工作站資料夾：%1</translation>
    </message>
    <message>
        <source> (the folder is open to the group %1, which this login is not in; a clerk added to the group must log in again)</source>
        <translation>（這個資料夾只開放給群組 %1，目前登入的帳號不在其中；剛加入群組的帳號必須登出再登入）</translation>
    </message>
    <message>
        <source>the workstation folder %1 does not exist</source>
        <translation>工作站資料夾 %1 不存在</translation>
    </message>
    <message>
        <source>the workstation folder %1 cannot be reached: %2</source>
        <translation>無法進入工作站資料夾 %1：%2</translation>
    </message>
    <message>
        <source>the workstation folder %1 is not a folder</source>
        <translation>工作站資料夾 %1 不是資料夾</translation>
    </message>
    <message>
        <source>you may not read the workstation folder %1: %2</source>
        <translation>無法讀取工作站資料夾 %1：%2</translation>
    </message>
    <message>
        <source>cannot find the current folder: %1</source>
        <translation>找不到目前所在的資料夾：%1</translation>
    </message>
    <message>
        <source>%1 must name the workstation folder by an absolute path, not &apos;%2&apos;</source>
        <translation>%1 必須以完整路徑指定工作站資料夾，不能是「%2」</translation>
    </message>
    <message>
        <source>cannot load %1: %2</source>
        <translation>無法載入 %1：%2</translation>
    </message>
    <message>
        <source>%1 has no ShowForm</source>
        <translation>%1 沒有 ShowForm 進入點</translation>
    </message>
    <message>
        <source>the window failed without a reason</source>
        <translation>視窗開啟失敗，沒有說明原因</translation>
    </message>
</context>
<context>
    <name>varnok::module</name>
    <message>
        <source>The database server cannot be reached.</source>
        <translation>無法連線到資料庫伺服器。</translation>
    </message>
    <message>
        <source>The database cannot be opened or read.</source>
        <translation>無法開啟或讀取資料庫。</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>發生無法辨識的錯誤</translation>
    </message>
    <message>
        <source>The database file cannot be opened.</source>
        <translation>無法開啟資料庫檔案。</translation>
    </message>
    <message>
        <source>The database account may not read what the window shows.</source>
        <translation>資料庫帳號沒有讀取這個視窗資料的權限。</translation>
    </message>
    <message>
        <source>The database refused the account&apos;s login.</source>
        <translation>資料庫拒絕了這個帳號的登入。</translation>
    </message>
</context>
<context>
    <name>varnok::platform::Command</name>
    <message>
        <source>Unknown error</source>
        <translation>發生無法辨識的錯誤..!</translation>
    </message>
</context>
<context>
    <name>varnok::platform::Failure</name>
    <message>
        <source>The connection to the database was lost.</source>
        <translation>與資料庫的連線已中斷..!</translation>
    </message>
    <message>
        <source>Another user is changing the same data; try again in a moment.</source>
        <translation>其他人正在修改同一筆資料，請稍後再試..!</translation>
    </message>
    <message>
        <source>The data was changed or deleted by another user meanwhile.</source>
        <translation>資料已被其他人修改或刪除..!</translation>
    </message>
    <message>
        <source>The database already holds data with the same key.</source>
        <translation>資料重複：資料庫已有相同編號的資料..!</translation>
    </message>
    <message>
        <source>The database refused the change.</source>
        <translation>資料庫拒絕了這項變更..!</translation>
    </message>
    <message>
        <source>The database refused the change: %1</source>
        <translation>資料庫拒絕了這項變更：%1</translation>
    </message>
    <message>
        <source>The database&apos;s disk is full.</source>
        <translation>資料庫所在的磁碟已滿..!</translation>
    </message>
    <message>
        <source>The database file cannot be written or read.</source>
        <translation>資料庫檔案無法寫入或讀取..!</translation>
    </message>
    <message>
        <source>The database account has no right to do this.</source>
        <translation>資料庫帳號沒有這項權限..!</translation>
    </message>
    <message>
        <source>A text is longer than its column takes.</source>
        <translation>資料太長，超過欄位的長度..!</translation>
    </message>
    <message>
        <source>A number is larger than its column takes.</source>
        <translation>數值太大，超過欄位的範圍..!</translation>
    </message>
    <message>
        <source>The database reported an error.</source>
        <translation>資料庫發生錯誤..!</translation>
    </message>
    <message>
        <source>The file&apos;s content cannot be read.</source>
        <translation>檔案內容無法辨識..!</translation>
    </message>
    <message>
        <source>The unsaved data is kept in the window and can be saved again.</source>
        <translation>尚未存檔的資料仍保留在視窗中，可以再存檔一次。</translation>
    </message>
    <message>
        <source>The data breaks a rule of the database.</source>
        <translation>資料不符合資料庫的規定..!</translation>
    </message>
</context>
<context>
    <name>varnok::report::LoadReport</name>
    <message>
        <source>&apos;%1&apos; has no recount sheet or difference report (only %2)</source>
        <translation>「%1」沒有複盤單或差異報表（可列印的是 %2）</translation>
    </message>
    <message>
        <source>there is no report for &apos;%1&apos; (only %2)</source>
        <translation>沒有「%1」的報表（可列印的是 %2）</translation>
    </message>
    <message>
        <source>no count document number was given</source>
        <translation>沒有指定盤點單號</translation>
    </message>
    <message>
        <source>count document &apos;%1&apos; not found</source>
        <translation>找不到盤點單號「%1」的單據</translation>
    </message>
    <message>
        <source>cannot read count document &apos;%1&apos;: %2</source>
        <translation>無法讀取盤點單據「%1」：%2</translation>
    </message>
</context>
<context>
    <name>varnok::report::Pdf</name>
    <message>
        <source>cannot write %1</source>
        <translation>無法寫入 %1</translation>
    </message>
</context>
<context>
    <name>varnok::settings::HostFolder</name>
    <message>
        <source>cannot find the program&apos;s own path: %1</source>
        <translation>找不到程式本身的路徑：%1</translation>
    </message>
    <message>
        <source>%1 must name the workstation folder by an absolute path, not &apos;%2&apos;</source>
        <translation>%1 必須以完整路徑指定工作站資料夾，不能是「%2」</translation>
    </message>
</context>
<context>
    <name>varnok::settings::NamedConnection</name>
    <message>
        <source>the file cannot be examined</source>
        <translation>無法檢查這個檔案</translation>
    </message>
    <message>
        <source>it is a link to a file of another user</source>
        <translation>它是連到其他使用者檔案的連結</translation>
    </message>
    <message>
        <source>the file belongs to another user</source>
        <translation>檔案屬於其他使用者</translation>
    </message>
    <message>
        <source>other users may read the file (chmod 600 makes it private)</source>
        <translation>其他使用者也能讀取這個檔案（chmod 600 可讓它只屬於你）</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1 cannot be read: %2</source>
        <translation>沒有連線設定：無法讀取連線設定檔 %1：%2</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1, named by VARNOK_CONNECTIONS, does not exist</source>
        <translation>沒有連線設定：VARNOK_CONNECTIONS 指定的連線設定檔 %1 不存在</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1 does not exist (the workstation folder is the one VARNOK_HOME names; VARNOK_CONNECTIONS may name another file)</source>
        <translation>沒有連線設定：連線設定檔 %1 不存在（工作站資料夾是 VARNOK_HOME 指定的資料夾；VARNOK_CONNECTIONS 可以指定其他檔案）</translation>
    </message>
    <message>
        <source>No connection settings: the connections file %1 does not exist (VARNOK_HOME is not set, so the workstation folder is this program&apos;s own folder; VARNOK_HOME names the workstation folder, varnok-host --folder DIR sets it)</source>
        <translation>沒有連線設定：連線設定檔 %1 不存在（沒有設定 VARNOK_HOME，所以工作站資料夾就是程式本身所在的資料夾；VARNOK_HOME 指定工作站資料夾，varnok-host --folder DIR 會設定它）</translation>
    </message>
    <message>
        <source>The connections file %1 has no connection named &apos;%2&apos;</source>
        <translation>連線設定檔 %1 中沒有名為「%2」的連線</translation>
    </message>
    <message>
        <source>The connection &apos;%1&apos; in %2 names the driver &apos;%3&apos;, which this module does not have (Interbase or Firebird)</source>
        <translation>%2 中的連線「%1」指定的驅動程式「%3」，本模組沒有（只有 Interbase 或 Firebird）</translation>
    </message>
    <message>
        <source>The connection &apos;%1&apos; in %2 names no database (key Database)</source>
        <translation>%2 中的連線「%1」沒有指定資料庫（Database）</translation>
    </message>
    <message>
        <source>The connection &apos;%1&apos; in %2 names a database of %3 bytes (key Database); at most %4 are allowed</source>
        <translation>%2 中的連線「%1」指定的資料庫名稱有 %3 位元組（Database），最多只能 %4 位元組</translation>
    </message>
    <message>
        <source>The password of the connection &apos;%1&apos; in %2 was not used: %3; set ISC_PASSWORD or make the file private</source>
        <translation>沒有使用 %2 中連線「%1」的密碼：%3；請設定 ISC_PASSWORD，或讓檔案只屬於你</translation>
    </message>
</context>
<context>
    <name>varnok::settings::ProfileFile</name>
    <message>
        <source>Cannot read settings file %1: %2</source>
        <translation>無法讀取設定檔 %1：%2</translation>
    </message>
    <message>
        <source>Cannot write settings file %1: %2</source>
        <translation>無法寫入設定檔 %1：%2</translation>
    </message>
    <message>
        <source>the section name is empty or holds a line break</source>
        <translation>區段名稱是空的或含有換行</translation>
    </message>
    <message>
        <source>the key name &apos;%1&apos; cannot be written in a settings file</source>
        <translation>設定檔中不能寫入鍵名「%1」</translation>
    </message>
    <message>
        <source>the value of key &apos;%1&apos; holds a line break</source>
        <translation>鍵「%1」的值含有換行</translation>
    </message>
</context>
<context>
    <name>varnok::terminal::Driver</name>
    <message>
        <source>The count terminal import cannot start:</source>
        <translation>盤點機資料轉入無法開始：</translation>
    </message>
</context>
</TS>
