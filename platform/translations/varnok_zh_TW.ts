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
    <name>varnok::documents::Numbering</name>
    <message>
        <source>No document number is left for the date %1: it already has document %2</source>
        <translation>日期 %1 已沒有可用的單號：單號已編到 %2..!</translation>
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
</TS>
