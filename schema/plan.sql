/* The tables of the count planner, beside the suite's and the count-results window's: no
   table of either changes. Dialect 3, text charset NONE, widths in bytes as in the count lines. */

/* How often each value class of a warehouse is counted in a year, and where its classes part
   (percent of the warehouse's stock value: A the first A_BOUND, B the next B_BOUND). A
   warehouse without a row counts A 12, B 4 and C 1 times a year, parted at 80 and 15. */
CREATE TABLE PT_PLAN_CLASS (
    STOCK_ID   VARCHAR(10) NOT NULL,
    A_PER_YEAR INTEGER NOT NULL,
    B_PER_YEAR INTEGER NOT NULL,
    C_PER_YEAR INTEGER NOT NULL,
    A_BOUND    DOUBLE PRECISION NOT NULL,
    B_BOUND    DOUBLE PRECISION NOT NULL,
    CONSTRAINT PK_PT_PLAN_CLASS PRIMARY KEY (STOCK_ID)
);
