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

/* A plan whose count documents were made: what chose its products, so the same seed over the
   same data can be drawn again, and who made it when. SEED is the decimal text of an unsigned
   64-bit number. */
CREATE TABLE PT_PLAN (
    PLAN_ID      BIGINT NOT NULL, /* from GEN_PT_PLAN */
    STOCK_ID     VARCHAR(10) NOT NULL,
    SEED         VARCHAR(20) NOT NULL,
    BY_CYCLE     SMALLINT NOT NULL,
    BY_NO_STOCK  SMALLINT NOT NULL,
    BY_SAMPLE    SMALLINT NOT NULL,
    SAMPLE_SIZE  INTEGER NOT NULL,
    SUBCLASSES   VARCHAR(200),
    LOCATIONS    VARCHAR(200),
    A_BOUND      DOUBLE PRECISION NOT NULL,
    B_BOUND      DOUBLE PRECISION NOT NULL,
    A_PER_YEAR   INTEGER NOT NULL,
    B_PER_YEAR   INTEGER NOT NULL,
    C_PER_YEAR   INTEGER NOT NULL,
    PER_LOCATION SMALLINT NOT NULL,
    MAX_LINES    INTEGER NOT NULL, /* 0: no limit */
    MADE_BY      VARCHAR(10),
    MADE_AT      TIMESTAMP NOT NULL,
    CONSTRAINT PK_PT_PLAN PRIMARY KEY (PLAN_ID)
);
CREATE SEQUENCE GEN_PT_PLAN;

/* The count documents a plan made, in the order it made them. */
CREATE TABLE PT_PLAN_DOC (
    PLAN_ID      BIGINT NOT NULL,
    MASTERBILLID VARCHAR(20) NOT NULL,
    CONSTRAINT PK_PT_PLAN_DOC PRIMARY KEY (PLAN_ID, MASTERBILLID)
);
